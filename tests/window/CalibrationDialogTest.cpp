// The calibration gum editor as a user meets it: edits checked before they
// are saved, the settings file changed only where the gums changed, and the
// main window's calibration box and z score following each save.
#include "ui_MainForm.h"

#include "common/NumberFormat.h"
#include "common/StrRes.h"
#include "common/Text.h"
#include "support/TestSupport.h"
#include "support/WindowFixture.h"
#include "window/BuildGumDialog.h"
#include "window/CalibrationDialog.h"
#include "window/MainForm.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

namespace mixalys {
namespace {

namespace fs = std::filesystem;

using test::Screenshot;
// Answers every message box shown while it lives with the button of that
// text (the first button when none has it), recording what was asked.
using TAnswers = test::TMessageBoxes;

const std::string kExampleGum = "Example blue/pink gum (illustrative values, not clinical norms)";
const std::string kSettings =
    "; the lab's settings\n"
    "[General]\n"
    "ColourSpace=HSI\n"
    "DefaultCycles=20\n"
    "ErodeForeground=3\n"
    "\n"
    "[Calibration Example]\n"
    "Name=" +
    kExampleGum +
    "\n"
    "Space=HSI\n"
    "Channel=0\n"
    "; cycles  expected hue spread  its standard deviation\n"
    "Data1=5 0.76 0.05\n"
    "Data2=10 0.70 0.05\n"
    "Data3=20 0.62 0.04\n"
    "Data4=40 0.51 0.04\n"
    "Data5=60 0.43 0.04\n"
    "\n"
    "[Calibration 2]\n"
    "Name=Second\n"
    "Space=RGB\n"
    "Channel=1\n"
    "Data1=10 0.3 0.02\n"
    "Data2=30 0.2 0.02\n"
    "\n"
    "; not a gum\n"
    "[Printer]\n"
    "Port=3\n"
    "\n";

std::string Replaced(std::string text, const std::string& what, const std::string& with) {
    const std::size_t at = text.find(what);
    if (at != std::string::npos) text.replace(at, what.size(), with);
    return text;
}

}  // namespace

class TCalibrationDialogTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<test::TWindowFixture> m_fx;

    fs::path SettingsFile() const { return m_fx->SettingsFile(); }
    Ui::TMainForm& Controls() { return m_fx->Controls(); }
    TMainForm& Start() { return m_fx->Start(); }
    void Calculate() {
        const fs::path examples = fs::path(MIXALYS_SOURCE_DIR) / "examples";
        QVERIFY(m_fx->Window().OpenImageFiles({examples / "gum-photo.jpg"}));
        QVERIFY(m_fx->Window().LoadScribbleFile(examples / "gum-scribbles.png"));
        Controls().CalcBut->click();
    }
    TCalibrationDialog* OpenEditor() {
        Controls().ActionCalibrationGums->trigger();
        auto* dialog = m_fx->Window().findChild<TCalibrationDialog*>();
        if (dialog) [[maybe_unused]]
            const bool exposed = QTest::qWaitForWindowExposed(dialog);
        return dialog;
    }
    template <class T>
    static T* Child(QWidget* parent, const char* name) {
        T* child = parent->findChild<T*>(name);
        if (!child) qFatal("no control %s", name);
        return child;
    }
    QString Results() { return Controls().MemoResults->toPlainText(); }

private slots:
    void init() {
        m_fx = std::make_unique<test::TWindowFixture>();
        test::WriteFileBytes(SettingsFile(), kSettings);
    }

    void cleanup() {
        if (m_fx->Started())
            for (auto* dialog : m_fx->Window().findChildren<TCalibrationDialog*>()) delete dialog;
        m_fx.reset();
    }

    // Edit a point, save: the file changes in that line only, and the
    // window's results take the new value at once, shown as results of
    // other options until the next Calculate.
    void anEditedPointIsSavedAndTheZScoreFollows() {
        Start();
        Calculate();
        QVERIFY2(Results().contains("Normal St. Dev. for 20 cycles\t0.62000\n"), qPrintable(Results()));
        QVERIFY2(Results().endsWith("Z score\t-0.232"), qPrintable(Results()));

        TCalibrationDialog* dialog = OpenEditor();
        QVERIFY(dialog);
        auto* list = Child<QListWidget>(dialog, "GumList");
        QCOMPARE(list->count(), 2);
        QCOMPARE(list->currentItem()->text(), QString::fromStdString(kExampleGum));
        auto* grid = Child<QTableWidget>(dialog, "GumPointsGrid");
        QCOMPARE(grid->rowCount(), 5);
        QCOMPARE(grid->item(2, 1)->text(), QString("0.62"));
        Screenshot(*dialog, "calibration-gums");

        auto* save = Child<QPushButton>(dialog, "SaveBut");
        QVERIFY(!save->isEnabled());
        grid->item(2, 1)->setText("0.60");
        QCOMPARE(grid->item(2, 1)->text(), QString("0.6"));
        QVERIFY(save->isEnabled());
        save->click();
        QVERIFY(!save->isEnabled());

        QCOMPARE(test::ReadFileBytes(SettingsFile()), Replaced(kSettings, "Data3=20 0.62 0.04", "Data3=20 0.6 0.04"));
        QCOMPARE(Controls().CalibrationCB->currentText(), QString::fromStdString(kExampleGum));
        QCOMPARE(Controls().CalibrationCB->count(), 3);
        QVERIFY2(Results().contains("Normal St. Dev. for 20 cycles\t0.60000\n"), qPrintable(Results()));
        QVERIFY2(Results().endsWith("Z score\t0.268"), qPrintable(Results()));
        auto* standing = m_fx->Window().findChild<QLabel*>("ResultsStandingLbl");
        QCOMPARE(standing->text(), QString(StrRes::StatusResultsOfOtherInputs));
        Controls().CalcBut->click();
        QCOMPARE(standing->text(), QString());
        QVERIFY2(Results().endsWith("Z score\t0.268"), qPrintable(Results()));
    }

    // What the settings file would read wrongly is shown beside the gum and
    // not saved; points out of order are offered to be sorted.
    void checksRefuseWhatWouldBeReadWronglyAndOfferToSort() {
        Start();
        TCalibrationDialog* dialog = OpenEditor();
        QVERIFY(dialog);
        auto* list = Child<QListWidget>(dialog, "GumList");
        auto* grid = Child<QTableWidget>(dialog, "GumPointsGrid");
        auto* checks = Child<QListWidget>(dialog, "GumChecksList");
        auto* save = Child<QPushButton>(dialog, "SaveBut");
        QCOMPARE(checks->count(), 1);
        QCOMPARE(checks->item(0)->text(), QString(StrRes::GumChecksPassed));
        QVERIFY(list->item(0)->icon().isNull());

        // A word in a cell is not taken.
        grid->item(1, 2)->setText("abc");
        QCOMPARE(grid->item(1, 2)->text(), QString("0.05"));
        QVERIFY(Child<QLabel>(dialog, "GumCellNoteLbl")->isVisible());

        // 5 cycles become 30: out of order, and the spread rises.
        grid->item(0, 0)->setText("30");
        QVERIFY(!list->item(0)->icon().isNull());
        QCOMPARE(checks->item(0)->text(),
                 QString::fromStdString(AsSentence(Format(StrRes::GumOutOfOrderFormat, {2, 10, 30}))));
        Screenshot(*dialog, "calibration-gums-checks");
        {
            TAnswers answers(StrRes::ButtonSortAndSave);
            save->click();
            QCOMPARE(answers.Texts.size(), 1);
            QCOMPARE(answers.Texts[0].toStdString(), Format(StrRes::GumsSortQuestionFormat, {kExampleGum}));
        }
        const std::string sorted = test::ReadFileBytes(SettingsFile());
        QVERIFY2(sorted.find("Data1=10 0.7 0.05\nData2=20 0.62 0.04\nData3=30 0.76 0.05\nData4=40 0.51 0.04\n") !=
                     std::string::npos,
                 sorted.c_str());
        QCOMPARE(grid->item(0, 0)->text(), QString("10"));

        // A spread of 0 would give an infinite z score: refused, file kept.
        grid->item(1, 1)->setText("0");
        {
            TAnswers answers;
            save->click();
            QCOMPARE(answers.Texts.size(), 1);
            QCOMPARE(answers.Texts[0].toStdString(),
                     Format(StrRes::GumRefusedFormat, {kExampleGum, Format(StrRes::GumBadSpreadFormat, {2, "0"})}));
        }
        QCOMPARE(test::ReadFileBytes(SettingsFile()), sorted);

        // Closing with changes asks first.
        {
            TAnswers answers(StrRes::ButtonCancel);
            Child<QPushButton>(dialog, "CloseBut")->click();
            QCOMPARE(answers.Texts, QStringList{QString(StrRes::GumsDiscardQuestion)});
        }
        QVERIFY(dialog->isVisible());
    }

    // Gums added, copied, renamed and deleted reach the calibration box; the
    // selected gum stays selected by name while it exists.
    void gumsAddedCopiedAndDeletedReachTheCalibrationBox() {
        Start();
        Controls().CalibrationCB->setCurrentIndex(2);  // Second
        TCalibrationDialog* dialog = OpenEditor();
        QVERIFY(dialog);
        auto* list = Child<QListWidget>(dialog, "GumList");
        auto* name = Child<QLineEdit>(dialog, "GumNameEd");

        // Every control is reached with the keyboard and named.
        for (QWidget* w : dialog->findChildren<QWidget*>())
            if (w->isVisible() && (w->focusPolicy() & Qt::TabFocus) &&
                !qobject_cast<QAbstractScrollArea*>(w->parentWidget()) && !w->inherits("QScrollBar") &&
                !w->inherits("QHeaderView") && !w->objectName().startsWith("qt_"))
                QVERIFY2(!w->accessibleName().isEmpty(),
                         qPrintable(w->metaObject()->className() + (" " + w->objectName())));

        // A copy of the first, renamed, right below it.
        list->setCurrentRow(0);
        Child<QPushButton>(dialog, "DuplicateGumBut")->click();
        QCOMPARE(list->count(), 3);
        QCOMPARE(list->currentRow(), 1);
        Child<QPushButton>(dialog, "RenameGumBut")->click();
        QTest::keyClicks(name, "Lot 8");
        QCOMPARE(list->item(1)->text(), QString("Lot 8"));
        // A new gum at the end: no points yet, so it cannot be saved.
        Child<QPushButton>(dialog, "AddGumBut")->click();
        QCOMPARE(list->currentItem()->text(), QString(StrRes::NewGumName));
        {
            TAnswers answers;
            Child<QPushButton>(dialog, "SaveBut")->click();
            QCOMPARE(answers.Texts.size(), 1);
        }
        Child<QPushButton>(dialog, "AddPointBut")->click();
        Child<QPushButton>(dialog, "AddPointBut")->click();
        auto* grid = Child<QTableWidget>(dialog, "GumPointsGrid");
        grid->item(0, 1)->setText("0.5");
        grid->item(0, 2)->setText("0.1");
        grid->item(1, 1)->setText("0,4");  // not this user's decimal separator
        QCOMPARE(grid->item(1, 1)->text(), QString("0"));
        grid->item(1, 1)->setText("0.4");
        grid->item(1, 2)->setText("0.1");
        Child<QPushButton>(dialog, "SaveBut")->click();
        QCOMPARE(Controls().CalibrationCB->count(), 5);
        QCOMPARE(Controls().CalibrationCB->itemText(2), QString("Lot 8"));
        QCOMPARE(Controls().CalibrationCB->currentText(), QString("Second"));
        const std::string written = test::ReadFileBytes(SettingsFile());
        QVERIFY2(
            written.find("[Calibration 1]\nName=Lot 8\nSpace=HSI\nChannel=0\nData1=5 0.76 0.05\n") != std::string::npos,
            written.c_str());
        QVERIFY2(written.find("[Calibration 3]\nName=New gum\nSpace=HSI\nChannel=0\nData1=10 0.5 0.1\nData2=20 0.4 "
                              "0.1\n\n; not a gum\n") != std::string::npos,
                 written.c_str());

        // The selected gum deleted: the box shows none.
        list->setCurrentRow(2);
        QCOMPARE(list->currentItem()->text(), QString("Second"));
        Child<QPushButton>(dialog, "DeleteGumBut")->click();
        Child<QPushButton>(dialog, "SaveBut")->click();
        QCOMPARE(Controls().CalibrationCB->count(), 4);
        QCOMPARE(Controls().CalibrationCB->currentIndex(), 0);
        QVERIFY(test::ReadFileBytes(SettingsFile()).find("Second") == std::string::npos);
    }

    // The builder's gum joins the list, to be saved as any other.
    void aGumBuiltFromResultsJoinsTheList() {
        const fs::path results = m_fx->Work() / "cohort.csv";
        test::WriteFileBytes(results,
                             "cycles,colour_space,ch0_stdev,ch1_stdev,ch2_stdev,status\n"
                             "10,HSI,0.5,0.3,0.2,ok\n10,HSI,0.6,0.5,0.6,ok\n10,HSI,0.7,0.4,0.4,ok\n"
                             "20,HSI,0.3,0.5,0.1,ok\n20,HSI,0.4,0.3,0.5,ok\n20,HSI,0.5,0.4,0.3,ok\n"
                             "40,HSI,0.15,0.45,0.0,ok\n40,HSI,0.25,0.55,0.4,ok\n40,RGB,1,1,1,ok\n");
        Start();
        TCalibrationDialog* dialog = OpenEditor();
        QVERIFY(dialog);
        bool built = false;
        QTimer::singleShot(100, this, [&] {
            auto* builder = qobject_cast<TBuildGumDialog*>(QApplication::activeModalWidget());
            if (!builder) return;
            builder->AddFiles({results});
            // The rows of RGB are another colour space: chosen here.
            Child<QComboBox>(builder, "BuildSpaceCB")->setCurrentIndex(3);  // HSI
            built = builder->Build().Refusal.empty() && builder->Build().Channel == 0;
            QCOMPARE(Child<QTableWidget>(builder, "BuildPointsGrid")->rowCount(), 3);
            QTest::qWait(50);  // laid out again for the new tables
            Screenshot(*builder, "build-gum");
            Child<QPushButton>(builder, "AddBuiltGumBut")->click();
        });
        Child<QPushButton>(dialog, "BuildGumBut")->click();
        QVERIFY(built);
        auto* list = Child<QListWidget>(dialog, "GumList");
        QCOMPARE(list->count(), 3);
        QCOMPARE(list->currentItem()->text(), QString(StrRes::BuiltGumName));
        QCOMPARE(Child<QTableWidget>(dialog, "GumPointsGrid")->item(2, 2)->text(), QString("0.07071068"));
        Child<QPushButton>(dialog, "SaveBut")->click();
        QCOMPARE(Controls().CalibrationCB->itemText(3), QString(StrRes::BuiltGumName));
    }

    // A gum that saving would refuse is not added: one specimen per count
    // gives no standard deviation, and the builder says so at once.
    void aBuiltGumThatSavingWouldRefuseIsNotAdded() {
        const fs::path results = m_fx->Work() / "singles.csv";
        test::WriteFileBytes(results, "cycles,colour_space,ch0_stdev\n10,HSI,0.5\n20,HSI,0.4\n");
        TBuildGumDialog builder;
        builder.AddFiles({results});
        Child<QComboBox>(&builder, "BuildChannelCB")->setCurrentIndex(1);  // channel 0: no ratio to choose by
        QCOMPARE(QString::fromStdString(builder.Build().Refusal), QString());
        QVERIFY(!Child<QPushButton>(&builder, "AddBuiltGumBut")->isEnabled());
        const QString notes = Child<QLabel>(&builder, "BuildNotesLbl")->text();
        QVERIFY2(notes.contains("(at 10 chewing cycles there is only one specimen"), qPrintable(notes));
        builder.show();
        test::Screenshot(builder, "build-gum-refused");
    }
};

}  // namespace mixalys

QTEST_MAIN(mixalys::TCalibrationDialogTest)
#include "CalibrationDialogTest.moc"
