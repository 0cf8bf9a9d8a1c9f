#include "export/spreadsheet/ExcelAutomation.h"

#include <QAxObject>
#include <QUuid>

#include <objbase.h>

#include <algorithm>

namespace mixalys {

namespace {

// Each transfer runs on a thread of its own, which must enter COM itself.
class TComScope {
public:
    TComScope() : m_entered(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
    ~TComScope() {
        if (m_entered) CoUninitialize();
    }
    TComScope(const TComScope&) = delete;
    TComScope& operator=(const TComScope&) = delete;

private:
    bool m_entered;
};

class TExcelApplication final : public ISpreadsheetApplication {
public:
    // The running Excel ("{CLSID}&" asks the running object table), else a new one.
    TExcelApplication() {
        CLSID clsid;
        if (FAILED(CLSIDFromProgID(L"Excel.Application", &clsid))) throw ESpreadsheetNotFound();
        m_app = std::make_unique<QAxObject>();
        if (!m_app->setControl(QUuid(clsid).toString() + "&") && !m_app->setControl("Excel.Application"))
            throw ESpreadsheetNotFound();
        Watch(m_app.get());
    }

    bool OpenActiveWorkbook() override {
        // Nothing when no workbook is open: not an error.
        m_workbook = m_app->querySubObject("ActiveWorkbook");
        m_error.clear();
        if (m_workbook) Watch(m_workbook);
        else m_workbook = Sub(Sub(m_app.get(), "Workbooks"), "Add()");
        return m_workbook != nullptr;
    }

    bool OpenActiveSheet() override {
        m_sheet = Sub(m_workbook, "ActiveSheet");
        return m_sheet != nullptr;
    }

    TSheetSize SheetSize() override {
        return {Checked(Sub(m_sheet, "Rows")->property("Count")).toLongLong(),
                Checked(Sub(m_sheet, "Columns")->property("Count")).toLongLong()};
    }

    std::optional<TCellBlock> Selection() override {
        // Only a range has areas; a selected picture or chart has none.
        QAxObject* selection = m_app->querySubObject("Selection");
        QAxObject* areas = selection ? selection->querySubObject("Areas") : nullptr;
        QAxObject* first = areas ? areas->querySubObject("Item(int)", 1) : nullptr;
        m_error.clear();
        if (!first) return std::nullopt;
        Watch(first);
        return TCellBlock{Checked(first->property("Row")).toLongLong() - 1,
                          Checked(first->property("Column")).toLongLong() - 1,
                          Checked(Sub(first, "Rows")->property("Count")).toLongLong(),
                          Checked(Sub(first, "Columns")->property("Count")).toLongLong()};
    }

    std::vector<std::int64_t> RowsWithContent(const TCellBlock& block) override {
        // The block's formulas: a constant's text for a constant, nothing for
        // an empty cell; one cell gives one value, more a list of rows.
        QAxObject* range = Sub(Cell(block.Row, block.Column), "Resize(int,int)", static_cast<int>(block.Rows),
                               static_cast<int>(block.Columns));
        const QVariant formulas = Checked(range->property("Formula"));
        std::vector<std::int64_t> rows;
        if (formulas.typeId() != QMetaType::QVariantList) {
            if (!formulas.toString().isEmpty()) rows.push_back(block.Row);
            return rows;
        }
        const QVariantList list = formulas.toList();
        for (qsizetype r = 0; r < list.size(); ++r) {
            const QVariantList cells = list[r].toList();
            if (std::any_of(cells.begin(), cells.end(), [](const QVariant& cell) { return !cell.toString().isEmpty(); }))
                rows.push_back(block.Row + r);
        }
        return rows;
    }

    void WriteText(std::int64_t row, std::int64_t column, const std::string& text) override {
        // The apostrophe keeps the text a text: Excel would otherwise read a
        // file name such as "=A1.jpg" or "1-2" as a formula or a date.
        const QString value = text.empty() ? QString() : "'" + QString::fromStdString(text);
        Check(Cell(row, column)->setProperty("Value", value));
    }

    void WriteNumber(std::int64_t row, std::int64_t column, double value) override {
        Check(Cell(row, column)->setProperty("Value", value));
    }

    void Select(const TCellBlock& block) override {
        QAxObject* range = Sub(Cell(block.Row, block.Column), "Resize(int,int)", static_cast<int>(block.Rows),
                               static_cast<int>(block.Columns));
        range->dynamicCall("Select()");
        Check(true);
    }

    void ShowToUser() override {
        if (!m_app->property("Visible").toBool()) m_app->setProperty("Visible", true);
        m_app->setProperty("UserControl", true);
    }

private:
    void Watch(QAxObject* object) {
        QObject::connect(object, &QAxBaseObject::exception,
                         [this](int, const QString&, const QString& description, const QString&) {
                             m_error = description.isEmpty() ? QStringLiteral("Excel") : description;
                         });
    }

    void Check(bool ok) {
        if (!m_error.isEmpty() || !ok) {
            const QString error = m_error.isEmpty() ? QStringLiteral("Excel") : m_error;
            m_error.clear();
            throw ESpreadsheetError(error.toStdString());
        }
    }

    QVariant Checked(const QVariant& value) {
        Check(value.isValid());
        return value;
    }

    // A member object (children are freed with their parent, at the end of the transfer).
    QAxObject* Sub(QAxObject* parent, const char* name, const QVariant& a = {}, const QVariant& b = {}) {
        QAxObject* object = parent->querySubObject(name, a, b);
        Check(object != nullptr);
        Watch(object);
        return object;
    }

    QAxObject* Cell(std::int64_t row, std::int64_t column) {
        return Sub(m_sheet, "Cells(int,int)", static_cast<int>(row + 1), static_cast<int>(column + 1));
    }

    TComScope m_com;  // first in, last out
    std::unique_ptr<QAxObject> m_app;
    QAxObject* m_workbook = nullptr;
    QAxObject* m_sheet = nullptr;
    QString m_error;
};

class TExcelAutomation final : public ISpreadsheetProgram {
public:
    std::unique_ptr<ISpreadsheetApplication> Obtain(std::stop_token) override {
        return std::make_unique<TExcelApplication>();
    }
};

}  // namespace

std::unique_ptr<ISpreadsheetProgram> MakeExcelAutomation() { return std::make_unique<TExcelAutomation>(); }

}  // namespace mixalys
