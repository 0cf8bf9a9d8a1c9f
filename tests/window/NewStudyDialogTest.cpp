// New Study from Folder as a user meets it: a pattern typed key by key, the
// names it reads only in part marked apart from those it does not read, and
// both counted by file name.
#include "common/StrRes.h"
#include "window/NewStudyDialog.h"
#include "support/WindowFixture.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QtTest>

namespace mixalys {

// A picture of the dialog once it is laid out again for what was typed.
void Screenshot(QWidget& widget, const QString& name) {
    QTest::qWait(50);
    test::Screenshot(widget, name);
}

class TNewStudyDialogTest : public QObject {
    Q_OBJECT

private:
    static QStringList& Messages() {
        static QStringList messages;
        return messages;
    }

    static QString Summary(const TNewStudyDialog& dialog) {
        const auto labels = dialog.findChildren<QLabel*>();
        for (const QLabel* label : labels)
            if (label->text().contains(QStringLiteral("photographs,"))) return label->text();
        return {};
    }

    // Each row's first cell: identifier, tool tip and background.
    struct TRowMark {
        QString Id, Tip;
        QColor Background;
    };
    static std::vector<TRowMark> Marks(const TNewStudyDialog& dialog) {
        std::vector<TRowMark> marks;
        for (int r = 0; r < dialog.Table()->rowCount(); ++r) {
            const QTableWidgetItem* item = dialog.Table()->item(r, 0);
            marks.push_back({item->text(), item->toolTip(), item->background().color()});
        }
        return marks;
    }

private slots:
    void typedPatternsMarkNamesNotReadApartFromNamesReadInPart() {
        TNewStudyDialog dialog("/photos", {"P01_20_side1.jpg", "P01_20_side2.jpg", "IMG_0042.jpg",
                                           "subject 7 - 15 chews.JPG", "P02_side1.jpg", "P02_side2.jpg"});
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        Messages().clear();
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& text) { Messages() << text; });
        auto type = [&](const QString& pattern) {
            dialog.PatternEdit()->clear();
            QTest::keyClicks(dialog.PatternEdit(), pattern);
        };

        // The default: nothing unread; the camera's name and the pair
        // without cycles read in part, the pair counted as two names.
        type(QString::fromUtf8(kDefaultNamePattern));
        std::vector<TRowMark> marks = Marks(dialog);
        QCOMPARE(marks.size(), 4u);
        QCOMPARE(marks[0].Id, QStringLiteral("P01"));
        QCOMPARE(marks[1].Id, QStringLiteral("IMG_0042"));
        QCOMPARE(marks[2].Id, QStringLiteral("subject 7"));
        QCOMPARE(dialog.Table()->item(2, 5)->text(), QStringLiteral("15"));
        QCOMPARE(marks[3].Id, QStringLiteral("P02"));
        QCOMPARE(marks[0].Tip, QString());
        QCOMPARE(marks[1].Tip, QString::fromUtf8(StrRes::NewStudyNameReadInPart));
        QCOMPARE(marks[3].Tip, QString::fromUtf8(StrRes::NewStudyNameReadInPart));
        QCOMPARE(Summary(dialog), QStringLiteral("6 photographs, 4 rows; 0 file names not read by the pattern, "
                                                 "3 read only in part."));
        const QColor inPart = marks[1].Background;
        QVERIFY(inPart != marks[0].Background);

        // Cycles required, a second way for the sides alone: the camera's
        // name is not read at all, and marked otherwise.
        type(QStringLiteral("{id}_{cycles}[_{side}] | {id}_{side}"));
        marks = Marks(dialog);
        QCOMPARE(marks.size(), 4u);
        QCOMPARE(marks[1].Id, QStringLiteral("IMG_0042"));
        QCOMPARE(marks[1].Tip, QString::fromUtf8(StrRes::NewStudyNameNotRead));
        QVERIFY(marks[1].Background != inPart && marks[1].Background != marks[0].Background);
        QCOMPARE(marks[3].Tip, QString::fromUtf8(StrRes::NewStudyNameReadInPart));
        QCOMPARE(marks[3].Background, inPart);
        Screenshot(dialog, "new-study-marks");
        QCOMPARE(Summary(dialog), QStringLiteral("6 photographs, 4 rows; 1 file names not read by the pattern, "
                                                 "2 read only in part."));

        // A regular expression whose groups share names across alternatives.
        type(QStringLiteral("regex:(?<id>P\\d+)_(?<cycles>\\d+)_.*|(?<id>[a-z]+ \\d+).*"));
        QCOMPARE(dialog.Table()->rowCount(), 6);
        QCOMPARE(dialog.Table()->item(0, 5)->text(), QStringLiteral("20"));

        qInstallMessageHandler(previous);
        // Typing, key by key, told Qt's standard error nothing.
        QCOMPARE(Messages(), QStringList());
    }
};

}  // namespace mixalys

QTEST_MAIN(mixalys::TNewStudyDialogTest)
#include "NewStudyDialogTest.moc"
