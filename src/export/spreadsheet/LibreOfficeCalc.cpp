#include "export/spreadsheet/LibreOfficeCalc.h"
#include "export/spreadsheet/UnoRuntime.h"

#include "common/StrRes.h"

#include <com/sun/star/awt/XTopWindow2.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/awt/XWindow.hpp>
#include <com/sun/star/bridge/BridgeFactory.hpp>
#include <com/sun/star/bridge/XBridge.hpp>
#include <com/sun/star/connection/Connector.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/lang/IllegalArgumentException.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/sheet/CellFlags.hpp>
#include <com/sun/star/sheet/XCellRangeData.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XCellRangesQuery.hpp>
#include <com/sun/star/sheet/XSheetCellRanges.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/sheet/XSpreadsheetView.hpp>
#include <com/sun/star/sheet/XSpreadsheets.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/table/XCellRange.hpp>
#include <com/sun/star/table/XColumnRowRange.hpp>
#include <com/sun/star/table/XTableColumns.hpp>
#include <com/sun/star/table/XTableRows.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <com/sun/star/util/CellProtection.hpp>
#include <com/sun/star/util/XProtectable.hpp>
#include <com/sun/star/view/XSelectionSupplier.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <cppuhelper/exc_hlp.hxx>
#include <rtl/bootstrap.hxx>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>
#include <utility>

extern char** environ;

namespace mixalys {

namespace {

using css::uno::Reference;
using rtl::OUString;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;

// The LibreOffice this program was built with.
constexpr const char* kProgramDir = MIXALYS_LIBREOFFICE_PROGRAM_DIR;

OUString ToOUString(const std::string& text) {
    // Bytes that are no UTF-8 become replacement characters instead of failing.
    return OUString(text.data(), static_cast<sal_Int32>(text.size()), RTL_TEXTENCODING_UTF8);
}

std::string ToUtf8(const OUString& text) { return OUStringToOString(text, RTL_TEXTENCODING_UTF8).getStr(); }

// Runs one piece of UNO work and turns its exceptions into ours.
template <class Work>
auto Uno(Work&& work) -> decltype(work()) {
    try {
        return work();
    } catch (const css::lang::DisposedException&) {
        throw ESpreadsheetConnectionLost(StrRes::SpreadsheetConnectionLost);
    } catch (const css::uno::Exception& e) {
        // The type names the fault when the message (often empty) does not.
        std::string text = ToUtf8(cppu::getCaughtException().getValueTypeName());
        if (!e.Message.isEmpty()) text += ": " + ToUtf8(e.Message);
        throw ESpreadsheetError(text);
    } catch (const cppu::BootstrapException& e) {
        throw ESpreadsheetError(ToUtf8(e.getMessage()));
    }
}

// One connection to an office: a bridge over the pipe, disposed at the end of
// the transfer so that no thread or pipe of it outlives the transfer.
class TConnection {
public:
    TConnection(Reference<css::lang::XComponent> bridge, Reference<css::uno::XComponentContext> remote)
        : m_bridge(std::move(bridge)), m_remote(std::move(remote)) {}
    // References of the public SDK copy when moved: the moved-from
    // connection must let go of the bridge, or it would dispose it.
    TConnection(TConnection&& other) noexcept : m_bridge(other.m_bridge), m_remote(other.m_remote) {
        other.m_bridge.clear();
        other.m_remote.clear();
    }
    TConnection& operator=(TConnection&&) = delete;
    ~TConnection() {
        if (!m_bridge.is()) return;
        try {
            m_bridge->dispose();
        } catch (const css::uno::Exception&) {
            // Already gone with its office.
        }
    }
    const Reference<css::uno::XComponentContext>& Remote() const { return m_remote; }
    void SetRemote(Reference<css::uno::XComponentContext> remote) { m_remote = std::move(remote); }

private:
    Reference<css::lang::XComponent> m_bridge;
    Reference<css::uno::XComponentContext> m_remote;
};

// The office on the pipe, or nothing when none listens there yet.
std::optional<TConnection> TryConnect(const std::string& pipeName) {
    const Reference<css::uno::XComponentContext> local = LocalUnoContext();
    return Uno([&]() -> std::optional<TConnection> {
        const auto connector = css::connection::Connector::create(local);
        Reference<css::connection::XConnection> connection;
        try {
            connection = connector->connect(ToOUString("pipe,name=" + pipeName));
        } catch (const css::connection::NoConnectException&) {
            return std::nullopt;
        }
        const auto bridge = css::bridge::BridgeFactory::create(local)->createBridge(
            OUString(), OUString("urp"), connection, nullptr);
        // Owned at once: when the office does not serve its context yet,
        // the bridge is disposed before the next attempt makes another.
        TConnection made(Reference<css::lang::XComponent>(bridge, UNO_QUERY_THROW), {});
        made.SetRemote(Reference<css::uno::XComponentContext>(
            bridge->getInstance(OUString("StarOffice.ComponentContext")), UNO_QUERY_THROW));
        return made;
    });
}

bool IsProgram(const std::string& path) { return !path.empty() && ::access(path.c_str(), X_OK) == 0; }

std::string FindSoffice(const std::string& configured) {
    if (!configured.empty()) return IsProgram(configured) ? configured : std::string();
    const std::string own = std::string(kProgramDir) + "/soffice";
    if (IsProgram(own)) return own;
    const char* path = std::getenv("PATH");
    std::string_view dirs = path ? path : "";
    while (!dirs.empty()) {
        const std::size_t colon = dirs.find(':');
        const std::string dir(dirs.substr(0, colon));
        dirs = colon == std::string_view::npos ? std::string_view() : dirs.substr(colon + 1);
        if (!dir.empty() && IsProgram(dir + "/soffice")) return dir + "/soffice";
    }
    return {};
}

// What became of a started launcher.
struct TLaunch {
    std::mutex Mutex;
    std::condition_variable_any Changed;  // waited on with a stop request
    bool Ended = false;
    int Status = 0;
};

// Starts the program in a session of its own (a Ctrl+C in our terminal must
// not reach the user's office), without our standard streams, and reaps it
// when it ends: soffice's launcher stays the office's parent for the office's
// whole life, or exits at once when it handed its arguments to a running one.
std::shared_ptr<TLaunch> Launch(const std::string& program, const std::vector<std::string>& arguments,
                                const std::function<void(std::int64_t)>& started) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    for (int fd = 0; fd <= 2; ++fd) posix_spawn_file_actions_addopen(&files, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, program.c_str(), &files, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&files);
    if (failed) return nullptr;

    if (started) started(pid);
    auto launch = std::make_shared<TLaunch>();
    std::thread([launch, pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        const std::lock_guard lock(launch->Mutex);
        launch->Ended = true;
        launch->Status = status;
    }).detach();
    return launch;
}

class TCalcApplication final : public ISpreadsheetApplication {
public:
    explicit TCalcApplication(TConnection connection) : m_connection(std::move(connection)) {
        m_desktop = Uno([&] { return css::frame::Desktop::create(m_connection.Remote()); });
    }

    bool OpenActiveWorkbook() override {
        return Uno([&] {
            Reference<css::sheet::XSpreadsheetDocument> document(m_desktop->getCurrentComponent(), UNO_QUERY);
            if (!document.is()) {
                // The current document may be a text: take the first spreadsheet then.
                const auto all = m_desktop->getComponents()->createEnumeration();
                while (!document.is() && all->hasMoreElements()) document.set(all->nextElement(), UNO_QUERY);
            }
            if (!document.is()) document.set(NewSpreadsheet(), UNO_QUERY);
            if (!document.is()) throw ESpreadsheetNotFound();
            m_model.set(document, UNO_QUERY);
            return m_model.is();
        });
    }

    bool OpenActiveSheet() override {
        return Uno([&] {
            m_controller = m_model->getCurrentController();
            Reference<css::sheet::XSpreadsheetView> view(m_controller, UNO_QUERY);
            if (view.is()) m_sheet = view->getActiveSheet();
            if (!m_sheet.is()) return false;
            m_protected = Reference<css::util::XProtectable>(m_sheet, UNO_QUERY_THROW)->isProtected();
            return true;
        });
    }

    TSheetSize SheetSize() override {
        return Uno([&] {
            Reference<css::table::XColumnRowRange> range(m_sheet, UNO_QUERY_THROW);
            return TSheetSize{range->getRows()->getCount(), range->getColumns()->getCount()};
        });
    }

    std::optional<TCellBlock> Selection() override {
        return Uno([&]() -> std::optional<TCellBlock> {
            const css::uno::Any selection = Reference<css::view::XSelectionSupplier>(m_controller, UNO_QUERY_THROW)->getSelection();
            css::table::CellRangeAddress a;
            if (Reference<css::sheet::XCellRangeAddressable> range(selection, UNO_QUERY); range.is()) {
                a = range->getRangeAddress();
            } else if (Reference<css::sheet::XSheetCellRanges> ranges(selection, UNO_QUERY); ranges.is()) {
                const auto areas = ranges->getRangeAddresses();
                if (!areas.hasElements()) return std::nullopt;
                a = areas[0];
            } else {
                return std::nullopt;
            }
            return TCellBlock{a.StartRow, a.StartColumn, a.EndRow - a.StartRow + 1, a.EndColumn - a.StartColumn + 1};
        });
    }

    std::vector<std::int64_t> RowsWithContent(const TCellBlock& block) override {
        return Uno([&] {
            const auto range = m_sheet->getCellRangeByPosition(
                static_cast<sal_Int32>(block.Column), static_cast<sal_Int32>(block.Row),
                static_cast<sal_Int32>(block.Column + block.Columns - 1), static_cast<sal_Int32>(block.Row + block.Rows - 1));
            namespace flags = css::sheet::CellFlags;
            const auto filled = Reference<css::sheet::XCellRangesQuery>(range, UNO_QUERY_THROW)
                                    ->queryContentCells(flags::VALUE | flags::DATETIME | flags::STRING | flags::FORMULA);
            std::vector<std::int64_t> rows;
            for (const css::table::CellRangeAddress& area : filled->getRangeAddresses())
                for (std::int64_t r = area.StartRow; r <= area.EndRow; ++r) rows.push_back(r);
            std::sort(rows.begin(), rows.end());
            rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
            return rows;
        });
    }

    void WriteText(std::int64_t row, std::int64_t column, const std::string& text) override {
        Uno([&] { Reference<css::text::XText>(WritableCell(row, column), UNO_QUERY_THROW)->setString(ToOUString(text)); });
    }

    void WriteNumber(std::int64_t row, std::int64_t column, double value) override {
        Uno([&] { WritableCell(row, column)->setValue(value); });
    }

    void Select(const TCellBlock& block) override {
        Uno([&] {
            const auto range = m_sheet->getCellRangeByPosition(
                static_cast<sal_Int32>(block.Column), static_cast<sal_Int32>(block.Row),
                static_cast<sal_Int32>(block.Column + block.Columns - 1), static_cast<sal_Int32>(block.Row + block.Rows - 1));
            Reference<css::view::XSelectionSupplier>(m_controller, UNO_QUERY_THROW)->select(css::uno::Any(range));
        });
    }

    void ShowToUser() override {
        Uno([&] {
            if (!m_controller.is()) return;
            const Reference<css::awt::XWindow> window = m_controller->getFrame()->getContainerWindow();
            if (!window.is()) return;
            window->setVisible(true);
            if (Reference<css::awt::XTopWindow2> top(window, UNO_QUERY); top.is()) {
                if (top->getIsMinimized()) top->setIsMinimized(false);
                top->toFront();
            }
        });
    }

    std::vector<std::string> SheetNames() override {
        return Uno([&] {
            std::vector<std::string> names;
            for (const OUString& name : Sheets()->getElementNames()) names.push_back(ToUtf8(name));
            return names;
        });
    }

    bool AddSheet(const std::string& name) override {
        return Uno([&] {
            // Calls through the API pass the workbook's protection by, as they
            // pass a sheet's: the user's protection is kept here.
            if (Reference<css::util::XProtectable>(m_model, UNO_QUERY_THROW)->isProtected())
                throw ESpreadsheetError(StrRes::SpreadsheetWorkbookProtected);
            const Reference<css::sheet::XSpreadsheets> sheets = Sheets();
            const OUString title = ToOUString(name);
            // The office finds names as it compares them (letter case ignored,
            // beyond A-Z too); its insertion would fail on a taken name
            // without saying why.
            if (sheets->hasByName(title)) return false;
            sheets->insertNewByName(
                title, static_cast<sal_Int16>(Reference<css::container::XIndexAccess>(sheets, UNO_QUERY_THROW)->getCount()));
            m_sheet.set(sheets->getByName(title), UNO_QUERY_THROW);
            m_protected = false;
            m_controller = m_model->getCurrentController();
            if (Reference<css::sheet::XSpreadsheetView> view(m_controller, UNO_QUERY); view.is()) view->setActiveSheet(m_sheet);
            return true;
        });
    }

    void WriteBlock(std::int64_t row, std::int64_t column, const TSheetCells& cells) override {
        if (cells.empty() || cells.front().empty()) return;
        // One call for the whole block: cell by cell, every value crosses the
        // pipe on its own, and a study of 500 rows of 60 cells took 35 s
        // instead of 0.2 s (bench_spreadsheet).
        css::uno::Sequence<css::uno::Sequence<css::uno::Any>> data(static_cast<sal_Int32>(cells.size()));
        auto* rows = data.getArray();
        for (std::size_t r = 0; r < cells.size(); ++r) {
            rows[r].realloc(static_cast<sal_Int32>(cells[r].size()));
            auto* values = rows[r].getArray();
            for (std::size_t c = 0; c < cells[r].size(); ++c) {
                // An empty text leaves the cell empty; a void value would put #N/A there.
                if (const auto* number = std::get_if<double>(&cells[r][c])) values[c] <<= *number;
                else if (const auto* text = std::get_if<std::string>(&cells[r][c])) values[c] <<= ToOUString(*text);
                else values[c] <<= OUString();
            }
        }
        Uno([&] {
            const auto range = m_sheet->getCellRangeByPosition(
                static_cast<sal_Int32>(column), static_cast<sal_Int32>(row),
                static_cast<sal_Int32>(column + static_cast<std::int64_t>(cells.front().size()) - 1),
                static_cast<sal_Int32>(row + static_cast<std::int64_t>(cells.size()) - 1));
            // Texts are taken as texts here, never read as numbers or formulas.
            Reference<css::sheet::XCellRangeData>(range, UNO_QUERY_THROW)->setDataArray(data);
        });
    }

private:
    Reference<css::sheet::XSpreadsheets> Sheets() {
        return Reference<css::sheet::XSpreadsheetDocument>(m_model, UNO_QUERY_THROW)->getSheets();
    }

    // Calls through the API pass a sheet's protection by; the user's locked
    // cells refuse our values as they refuse the user's typing.
    Reference<css::table::XCell> WritableCell(std::int64_t row, std::int64_t column) {
        Reference<css::table::XCell> cell =
            m_sheet->getCellByPosition(static_cast<sal_Int32>(column), static_cast<sal_Int32>(row));
        css::util::CellProtection protection;
        if (m_protected && (Reference<css::beans::XPropertySet>(cell, UNO_QUERY_THROW)
                                ->getPropertyValue(OUString("CellProtection")) >>= protection) &&
            protection.IsLocked)
            throw ESpreadsheetError(StrRes::SpreadsheetCellLocked);
        return cell;
    }

    Reference<css::lang::XComponent> NewSpreadsheet() {
        Reference<css::frame::XComponentLoader> loader(m_desktop, UNO_QUERY_THROW);
        try {
            return loader->loadComponentFromURL(OUString("private:factory/scalc"), OUString("_default"), 0, {});
        } catch (const css::lang::IllegalArgumentException&) {
            // An office without its spreadsheet part does not know the factory.
            throw ESpreadsheetNotFound();
        }
    }

    TConnection m_connection;
    Reference<css::frame::XDesktop2> m_desktop;
    Reference<css::frame::XModel> m_model;
    Reference<css::frame::XController> m_controller;
    Reference<css::sheet::XSpreadsheet> m_sheet;
    bool m_protected = false;
};

class TLibreOfficeCalc final : public ISpreadsheetProgram {
public:
    explicit TLibreOfficeCalc(TLibreOfficeOptions options) : m_options(std::move(options)) {}

    std::unique_ptr<ISpreadsheetApplication> Obtain(std::stop_token stop) override {
        if (auto connection = TryConnect(m_options.PipeName))
            return std::make_unique<TCalcApplication>(std::move(*connection));

        const std::string program = FindSoffice(m_options.Program);
        if (program.empty()) throw ESpreadsheetNotFound();
        std::vector<std::string> arguments = {"--nologo", "--norestore", "--nolockcheck", "--nodefault",
                                              "--accept=pipe,name=" + m_options.PipeName + ";urp;StarOffice.ComponentContext"};
        arguments.insert(arguments.end(), m_options.ExtraArguments.begin(), m_options.ExtraArguments.end());
        const std::shared_ptr<TLaunch> launch = Launch(program, arguments, m_options.Started);
        if (!launch) throw ESpreadsheetNotFound();

        // The office answers on the pipe once it has started (or once the
        // running one has taken the argument over).
        const auto until = std::chrono::steady_clock::now() + m_options.StartTimeout;
        for (;;) {
            try {
                if (auto connection = TryConnect(m_options.PipeName))
                    return std::make_unique<TCalcApplication>(std::move(*connection));
            } catch (const ESpreadsheetError&) {
                // The pipe exists before the office serves it: try again.
            }
            std::unique_lock lock(launch->Mutex);
            // A launcher that failed (no display, a broken installation) ends
            // with an error; one that handed over to a running office ends well.
            if (launch->Ended && !(WIFEXITED(launch->Status) && WEXITSTATUS(launch->Status) == 0))
                throw ESpreadsheetError(Format(StrRes::SpreadsheetStartFailedFormat, {StrRes::LibreOfficeCalcName}));
            if (std::chrono::steady_clock::now() >= until || stop.stop_requested())
                throw ESpreadsheetError(Format(StrRes::SpreadsheetDidNotStartFormat,
                                               {StrRes::LibreOfficeCalcName, static_cast<int>(StartSeconds())}));
            // Woken early only by a stop request.
            launch->Changed.wait_for(lock, stop, std::chrono::milliseconds(250), [] { return false; });
        }
    }

    std::string LookedFor() const override { return StrRes::SpreadsheetLookedForLibreOffice; }

private:
    std::int64_t StartSeconds() const {
        return std::chrono::duration_cast<std::chrono::seconds>(m_options.StartTimeout).count();
    }

    TLibreOfficeOptions m_options;
};

}  // namespace

Reference<css::uno::XComponentContext> LocalUnoContext() {
    static std::mutex mutex;
    static Reference<css::uno::XComponentContext>* context = nullptr;
    const std::lock_guard lock(mutex);
    if (!context) {
        const std::string rc = std::string(kProgramDir) + "/fundamentalrc";
        // Only the office's own packages carry this file; the UNO runtime alone is no office.
        if (!std::filesystem::exists(rc)) throw ESpreadsheetNotFound();
        rtl::Bootstrap::set(OUString("URE_BOOTSTRAP"), ToOUString("vnd.sun.star.pathname:" + rc));
        context = new Reference<css::uno::XComponentContext>(
            Uno([] { return cppu::defaultBootstrap_InitialComponentContext(); }));
    }
    return *context;
}

std::string LibreOfficeProgramDir() { return kProgramDir; }

std::unique_ptr<ISpreadsheetProgram> MakeLibreOfficeCalc(TLibreOfficeOptions options) {
    return std::make_unique<TLibreOfficeCalc>(std::move(options));
}

}  // namespace mixalys
