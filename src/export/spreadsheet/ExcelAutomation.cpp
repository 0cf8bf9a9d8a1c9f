#include "export/spreadsheet/ExcelAutomation.h"

#include "common/StrRes.h"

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

    std::vector<std::string> SheetNames() override {
        // Sheets, not Worksheets: a chart sheet's name is taken too.
        QAxObject* sheets = Sub(m_workbook, "Sheets");
        const int count = Checked(sheets->property("Count")).toInt();
        std::vector<std::string> names;
        for (int i = 1; i <= count; ++i)
            names.push_back(Checked(Sub(sheets, "Item(int)", i)->property("Name")).toString().toStdString());
        return names;
    }

    bool AddSheet(const std::string& name) override {
        // Automation passes the workbook's protection by: the user's is kept here.
        if (Checked(m_workbook->property("ProtectStructure")).toBool())
            throw ESpreadsheetError(StrRes::SpreadsheetWorkbookProtected);
        const QString title = QString::fromStdString(name);
        QAxObject* sheets = Sub(m_workbook, "Sheets");
        const int count = Checked(sheets->property("Count")).toInt();
        // Names are compared as Excel compares them (letter case ignored).
        for (int i = 1; i <= count; ++i)
            if (Checked(Sub(sheets, "Item(int)", i)->property("Name")).toString().compare(title, Qt::CaseInsensitive) == 0)
                return false;
        // Added after the last sheet (Before missing, After the last).
        QAxObject* last = Sub(sheets, "Item(int)", count);
        QAxObject* sheet = Sub(m_workbook, "Worksheets")
                               ->querySubObject("Add(const QVariant&, const QVariant&)", QVariant(), last->asVariant());
        m_error.clear();
        if (!sheet) sheet = Sub(Sub(m_workbook, "Worksheets"), "Add()");
        Watch(sheet);
        Check(sheet->setProperty("Name", title));
        sheet->dynamicCall("Activate()");
        Check(true);
        m_sheet = sheet;
        return true;
    }

    void WriteBlock(std::int64_t row, std::int64_t column, const TSheetCells& cells) override {
        if (cells.empty() || cells.front().empty()) return;
        // One call for the whole block (a list of equal lists goes over as a
        // two-dimensional array); texts with the apostrophe, as in WriteText.
        QVariantList rows;
        for (const auto& line : cells) {
            QVariantList values;
            for (const TSheetCell& cell : line) {
                if (const auto* number = std::get_if<double>(&cell)) values.push_back(*number);
                else if (const auto* text = std::get_if<std::string>(&cell); text && !text->empty())
                    values.push_back("'" + QString::fromStdString(*text));
                else values.push_back(QVariant());  // an empty cell
            }
            rows.push_back(values);
        }
        QAxObject* range = Sub(Cell(row, column), "Resize(int,int)", static_cast<int>(cells.size()),
                               static_cast<int>(cells.front().size()));
        Check(range->setProperty("Value", rows));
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
