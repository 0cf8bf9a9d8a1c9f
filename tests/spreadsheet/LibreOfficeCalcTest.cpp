// The transfer against a real LibreOffice: one headless office for the whole
// program, with a private profile in a temporary folder, listening on a pipe
// of its own, stopped by its process id at the end.
#include "common/StrRes.h"
#include "export/SpreadsheetSender.h"
#include "export/spreadsheet/LibreOfficeCalc.h"
#include "export/spreadsheet/UnoRuntime.h"
#include "support/OfficePipes.h"
#include "support/TestSupport.h"

#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/bridge/UnoUrlResolver.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/drawing/XDrawPage.hpp>
#include <com/sun/star/drawing/XDrawPagesSupplier.hpp>
#include <com/sun/star/drawing/XShape.hpp>
#include <com/sun/star/drawing/XShapes.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/sheet/XSpreadsheetView.hpp>
#include <com/sun/star/sheet/XSpreadsheets.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/util/CellProtection.hpp>
#include <com/sun/star/util/XProtectable.hpp>
#include <com/sun/star/view/XSelectionSupplier.hpp>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

// Declared here for Spawn, which hands it to posix_spawn so that the office inherits this
// process's environment.
extern char** environ;

namespace mixalys {

// Failures show the message's text.
void PrintTo(const TMessage& message, std::ostream* os) { *os << '"' << message.Text << '"'; }

namespace {

using namespace std::chrono_literals;
using css::uno::Reference;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;
using rtl::OUString;

const std::string kProgramDir = LibreOfficeProgramDir();

// The text passes through c_str, so it ends at the first NUL byte.
OUString U(const std::string& text) { return OUString::fromUtf8(text.c_str()); }
std::string Utf8(const OUString& text) { return OUStringToOString(text, RTL_TEXTENCODING_UTF8).getStr(); }

// Signal 0 delivers nothing and only asks whether the process exists. A child that has ended but
// has not been waited for still exists, so this turns true only once someone has reaped it. A
// refusal for lack of permission (EPERM) counts as still there.
bool ProcessGone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

// The test's own view of the office: documents, cells and the selection.
class TProbe {
public:
    // Connects through the pipe to the office's own component context. While nobody listens on the
    // pipe, resolve throws a css::uno::Exception, and TTestOffice's constructor polls by exactly
    // that. The accept string in Spawn must name the same pipe, protocol and object.
    explicit TProbe(const std::string& pipe) {
        const auto resolver = css::bridge::UnoUrlResolver::create(LocalUnoContext());
        const Reference<css::uno::XComponentContext> remote(
            resolver->resolve(U("uno:pipe,name=" + pipe + ";urp;StarOffice.ComponentContext")), UNO_QUERY_THROW);
        m_desktop = css::frame::Desktop::create(remote);
    }

    std::vector<Reference<css::frame::XModel>> Documents() const {
        std::vector<Reference<css::frame::XModel>> all;
        // The list is copied out before it is returned, so CloseAll can close documents without
        // disturbing a running enumeration. A component that is no model would stay in the list as
        // an empty reference and still count in its size.
        const auto e = m_desktop->getComponents()->createEnumeration();
        while (e->hasMoreElements()) all.emplace_back(e->nextElement(), UNO_QUERY);
        return all;
    }

    void CloseAll() const {
        for (const auto& document : Documents())
            Reference<css::util::XCloseable>(document, UNO_QUERY_THROW)->close(true);
    }

    // A new spreadsheet, the only document, with `cells` selected.
    Reference<css::frame::XModel> FreshDocument(const std::string& cells = "B3") const {
        // Without this, documents left by an earlier test would still be open, and the row could
        // land in one of them.
        CloseAll();
        Reference<css::frame::XModel> document(
            Reference<css::frame::XComponentLoader>(m_desktop, UNO_QUERY_THROW)
                ->loadComponentFromURL(U("private:factory/scalc"), U("_blank"), 0, {}),
            UNO_QUERY_THROW);
        Select(document, cells);
        return document;
    }

    // Cell, Text, Type and Select go through here, so they follow the view: once a transfer has
    // activated a new sheet, "A2" means A2 of that sheet and no longer of the one the test began
    // with.
    static Reference<css::sheet::XSpreadsheet> Sheet(const Reference<css::frame::XModel>& document) {
        return Reference<css::sheet::XSpreadsheetView>(document->getCurrentController(), UNO_QUERY_THROW)
            ->getActiveSheet();
    }

    static void Select(const Reference<css::frame::XModel>& document, const std::string& cells) {
        Reference<css::view::XSelectionSupplier>(document->getCurrentController(), UNO_QUERY_THROW)
            ->select(css::uno::Any(Sheet(document)->getCellRangeByName(U(cells))));
    }

    static std::string SelectionName(const Reference<css::frame::XModel>& document) {
        const Reference<css::sheet::XCellRangeAddressable> range(
            Reference<css::view::XSelectionSupplier>(document->getCurrentController(), UNO_QUERY_THROW)
                ->getSelection(),
            UNO_QUERY);
        // A selected drawing shape has no cell range address. The query then gives an empty
        // reference instead of throwing, and the caller gets a text that matches no cell name.
        if (!range.is()) return "<not cells>";
        const auto a = range->getRangeAddress();
        const std::string first = Name(a.StartColumn, a.StartRow);
        // Both ends of the address are inclusive and count from 0. Columns 1 to 2 with rows 2 to 4
        // give "B3:C5"; when start and end agree the name is a single cell, "B3".
        return a.StartColumn == a.EndColumn && a.StartRow == a.EndRow ? first
                                                                       : first + ":" + Name(a.EndColumn, a.EndRow);
    }

    static Reference<css::table::XCell> Cell(const Reference<css::frame::XModel>& document, const std::string& name) {
        return Sheet(document)->getCellRangeByName(U(name))->getCellByPosition(0, 0);
    }

    static std::string Text(const Reference<css::frame::XModel>& document, const std::string& name) {
        return Utf8(Reference<css::text::XText>(Cell(document, name), UNO_QUERY_THROW)->getString());
    }

    // Tells a number from a text that merely looks like one: "20" stored as a string is TEXT,
    // while 20 is VALUE, though both may read the same through Text.
    static css::table::CellContentType Type(const Reference<css::frame::XModel>& document, const std::string& name) {
        return Cell(document, name)->getType();
    }

    // The document's sheets, in order.
    static std::vector<std::string> SheetNames(const Reference<css::frame::XModel>& document) {
        const Reference<css::container::XIndexAccess> sheets(
            Reference<css::sheet::XSpreadsheetDocument>(document, UNO_QUERY_THROW)->getSheets(), UNO_QUERY_THROW);
        std::vector<std::string> names;
        for (sal_Int32 i = 0; i < sheets->getCount(); ++i)
            names.push_back(Utf8(Reference<css::container::XNamed>(sheets->getByIndex(i), UNO_QUERY_THROW)->getName()));
        return names;
    }

    static std::string ActiveSheetName(const Reference<css::frame::XModel>& document) {
        return Utf8(Reference<css::container::XNamed>(Sheet(document), UNO_QUERY_THROW)->getName());
    }

    // Position 0 puts the sheet in front of those already there, so SheetNames lists it first.
    static void AddSheet(const Reference<css::frame::XModel>& document, const std::string& name) {
        Reference<css::sheet::XSpreadsheetDocument>(document, UNO_QUERY_THROW)->getSheets()->insertNewByName(U(name), 0);
    }

private:
    static std::string Name(sal_Int32 column, sal_Int32 row) {
        std::string letters;
        // Column letters count in base 26 without a zero, hence the 1 taken off before each
        // division. Column 25 starts with c = 26 and gives "Z", then 25 / 26 ends the loop. Column
        // 27 starts with c = 28, gives "B", goes on with 27 / 26 = 1 and puts "A" in front: "AB".
        for (sal_Int32 c = column + 1; c > 0; c = (c - 1) / 26) letters.insert(letters.begin(), char('A' + (c - 1) % 26));
        return letters + std::to_string(row + 1);
    }

    Reference<css::frame::XDesktop2> m_desktop;
};

// The office of this test program, started at first use.
class TTestOffice {
public:
    static TTestOffice& Get() {
        // A failed start fails every later test at once instead of starting again.
        static std::string failure;
        // If the constructor throws, reset is never reached and Instance() stays empty. The kept
        // message is then what tells a failed start from one not yet tried.
        if (!Instance() && failure.empty()) {
            try {
                Instance().reset(new TTestOffice);
            } catch (const std::exception& e) {
                failure = e.what();
            }
        }
        if (!Instance()) throw std::runtime_error(failure);
        return *Instance();
    }

    static void StopIfStarted() {
        // Asks Instance() and not Get(), so that a run whose tests never needed the office does
        // not start one just to stop it.
        if (Instance()) Instance()->Kill();
    }

    const std::string& Pipe() const { return m_pipe; }

    // Shared by every way a test starts an office. LibreOffice recognises a running instance by
    // its profile, so a launcher given the same folder finds this office, and one without it would
    // go to the user's own profile.
    std::vector<std::string> PrivateArguments() const {
        return {"--headless", "-env:UserInstallation=file://" + m_profile.Path().string()};
    }

    // What the tests hand to the Calc target: this office's pipe and profile,
    // and soffice.bin itself, so that an office the target starts is known
    // by its own process id.
    TLibreOfficeOptions Options() {
        TLibreOfficeOptions options;
        options.Program = kProgramDir + "/soffice.bin";
        options.PipeName = m_pipe;
        options.ExtraArguments = PrivateArguments();
        options.StartTimeout = 60s;
        // The callback keeps a bare pointer to this object, which the static in Instance() holds
        // until the program ends, longer than any sender a test makes.
        options.Started = [this](std::int64_t pid) { Adopt(static_cast<pid_t>(pid)); };
        return options;
    }

    // Each call resolves the pipe anew. A probe made earlier stays tied to the office it first
    // reached, so after a restart a new one is needed.
    TProbe Probe() const { return TProbe(m_pipe); }
    pid_t Pid() const { return m_pid; }

    // Stops the office as a user's closing would end it.
    void Kill() {
        // With -1, kill would signal every process this user may signal, and with 0 the whole
        // process group. The check also makes a second call do nothing, as when the destructor
        // follows TearDown.
        if (m_pid <= 0) return;
        // Must be read before the signal: the list comes from the process's open descriptors in
        // /proc, which go away with it.
        const std::vector<std::string> pipes = test::OfficePipesOf(m_pid);
        ::kill(m_pid, SIGKILL);
        Reap(m_pid);
        m_pid = -1;
        for (const std::string& pipe : pipes) ::unlink(pipe.c_str());
    }

    // Members are destroyed after this body, so the office has ended before m_profile, the folder
    // it works in, goes.
    ~TTestOffice() { Kill(); }

    // An office started by the Calc target is the test program's office from then on.
    void Adopt(pid_t pid) {
        // The lock lets the Started callback arrive on another thread than the one that later
        // reads the list.
        const std::lock_guard lock(m_mutex);
        m_adopted.push_back(pid);
    }

    // Takes over an office that the target started (the launcher was soffice.bin itself).
    void TakeOverStartedOffice() {
        const std::lock_guard lock(m_mutex);
        ASSERT_FALSE(m_adopted.empty());
        // The list is in starting order, so its last entry is the office started most recently.
        m_pid = m_adopted.back();
        // From here on Reap polls instead of calling waitpid, because the target already waits for
        // this process.
        m_adoptedOffice = true;
    }

private:
    // A static inside a function is built at its first use, so it does not depend on the order in
    // which the program's globals are set up. It also destroys the office object at exit.
    static std::unique_ptr<TTestOffice>& Instance() {
        static std::unique_ptr<TTestOffice> office;
        return office;
    }

    // Starts the office and returns as soon as a probe gets through. Each of at most three starts
    // is given 60 seconds. An exit with 81 leads to the next start, while another exit, or silence
    // until the time is up, throws. The process id in the pipe's name keeps test programs that run
    // side by side apart.
    TTestOffice() : m_pipe("mixalys-test-" + std::to_string(::getpid())) {
        // A fresh profile makes the first start end with 81 ("start me
        // again"), as soffice's launcher would do.
        for (int start = 0; start < 3; ++start) {
            m_pid = Spawn();
            const auto until = std::chrono::steady_clock::now() + 60s;
            while (std::chrono::steady_clock::now() < until) {
                try {
                    // Made only to see whether the connection succeeds; the object itself is not
                    // used.
                    TProbe probe(m_pipe);
                    return;
                } catch (const css::uno::Exception&) {
                    std::this_thread::sleep_for(100ms);
                }
                int status = 0;
                // WNOHANG makes this return 0 at once while the office is still starting. It
                // returns the process id only when the office has ended, and reaps it in doing so.
                if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                    // The process has been reaped, so its number may be given to another one.
                    // Clearing it also lets the check after the loop tell an office that asked for
                    // a new start (-1) from one that is still running but never answered.
                    m_pid = -1;
                    if (!WIFEXITED(status) || WEXITSTATUS(status) != 81)
                        throw std::runtime_error("the test office ended at its start");
                    break;
                }
            }
            if (m_pid > 0) throw std::runtime_error("the test office did not answer");
        }
        throw std::runtime_error("the test office would not start");
    }

    pid_t Spawn() {
        std::vector<std::string> arguments = {kProgramDir + "/soffice.bin"};
        for (const std::string& a : PrivateArguments()) arguments.push_back(a);
        for (const char* a : {"--nologo", "--norestore", "--nolockcheck", "--nodefault"}) arguments.emplace_back(a);
        // TProbe resolves this same description with "uno:" in front, so the two texts have to
        // change together.
        arguments.push_back("--accept=pipe,name=" + m_pipe + ";urp;StarOffice.ComponentContext");
        std::vector<char*> argv;
        // The pointers lead into the strings of `arguments`, so that vector must not change from
        // here until the process has been spawned. posix_spawn finds the end of the list by the
        // null pointer added last.
        for (std::string& a : arguments) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        // The office's output and error streams go to /dev/null, which keeps its messages out of
        // the test program's output.
        posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = -1;
        // posix_spawn returns the error number instead of setting errno, so anything but 0 is a
        // failure. It takes argv[0] as a path and does not search PATH.
        const int failed = posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&files);
        if (failed) throw std::runtime_error("cannot start " + arguments[0]);
        return pid;
    }

    // A child can be waited for only once. For an office that the target started, a waitpid here
    // would compete with the target's own, so this only watches for the process to vanish, for at
    // most 200 times 50 ms, which is 10 seconds.
    void Reap(pid_t pid) {
        if (m_adoptedOffice) {
            // The target's own reaper waits for it.
            for (int i = 0; i < 200 && !ProcessGone(pid); ++i) std::this_thread::sleep_for(50ms);
        } else {
            ::waitpid(pid, nullptr, 0);
        }
    }

    std::string m_pipe;
    test::TTempDir m_profile;
    // -1 while there is no office to stop.
    pid_t m_pid = -1;
    bool m_adoptedOffice = false;
    std::mutex m_mutex;
    std::vector<pid_t> m_adopted;
};

// Stops the office after the last test.
class TOfficeEnvironment : public ::testing::Environment {
public:
    void TearDown() override { TTestOffice::StopIfStarted(); }
};
// Registered while the globals are set up, and so before RUN_ALL_TESTS, as GoogleTest requires.
// GoogleTest owns the object and deletes it; the pointer exists only to make the call happen.
[[maybe_unused]] const auto* const kOfficeEnvironment = ::testing::AddGlobalTestEnvironment(new TOfficeEnvironment);

// Eleven texts for eleven neighbouring cells: from B3 they reach L3, from A1 they reach K1. The
// ninth is written with an exponent and must arrive as 0.25.
const TResultRow kRow = {"gum.jpg", "20", "HSI", "204231", "0.25909", "0.61071",
                         "0.50000", "0.12500", "2.50000000000000E-001", "-1.00000", "3"};
const TFormatSettings kPoint{"."};

// GoogleTest builds a new fixture for every test, so the probe and the sender are new each time,
// while the office behind them is shared. What a test does to the office, such as stopping it or
// leaving documents open, is what the next test finds.
class LibreOfficeCalc : public ::testing::Test {
protected:
    // The members are set up in the order of their declaration, and the probe and the sender both
    // need `office` first. If the office could not be started, Get() throws here and the test
    // fails before its body runs.
    LibreOfficeCalc() : office(TTestOffice::Get()), probe(office.Probe()), sender(MakeLibreOfficeCalc(office.Options())) {}

    // Expects kRow's values from column B to column L of the given row, with only the file name
    // free to differ. The types are checked as well as the contents, since a number stored as text
    // would look right in the sheet.
    static void ExpectRow(const Reference<css::frame::XModel>& doc, const std::string& row, const std::string& file) {
        EXPECT_EQ(TProbe::Type(doc, "B" + row), css::table::CellContentType_TEXT);
        EXPECT_EQ(TProbe::Text(doc, "B" + row), file);
        EXPECT_EQ(TProbe::Type(doc, "D" + row), css::table::CellContentType_TEXT);
        EXPECT_EQ(TProbe::Text(doc, "D" + row), "HSI");
        const std::vector<std::pair<std::string, double>> numbers = {
            {"C", 20.0}, {"E", 204231.0}, {"F", 0.25909}, {"G", 0.61071}, {"H", 0.5},
            {"I", 0.125}, {"J", 0.25}, {"K", -1.0}, {"L", 3.0}};
        for (const auto& [column, value] : numbers) {
            EXPECT_EQ(TProbe::Type(doc, column + row), css::table::CellContentType_VALUE) << column + row;
            // Compared exactly, without a tolerance: each text has to become the very double that
            // the compiler makes of the literal.
            EXPECT_EQ(TProbe::Cell(doc, column + row)->getValue(), value) << column + row;
        }
    }

    TTestOffice& office;
    TProbe probe;
    TSpreadsheetSender sender;
};

// The row starts at the selection's top-left cell, and the selection moves
// one row down keeping its size, so that the next row fills the next line.
struct TSelectionCase {
    // Becomes the end of the test's name, so it may hold only letters, digits and underscores.
    const char* Name;
    const char* Selected;
    const char* AfterFirst;
    const char* AfterSecond;
};

class LibreOfficeCalcSelection : public LibreOfficeCalc, public ::testing::WithParamInterface<TSelectionCase> {};

TEST_P(LibreOfficeCalcSelection, TheRowGoesToTheSelectionsTopLeftAndTheNextRowBelowIt) {
    const auto doc = probe.FreshDocument(GetParam().Selected);
    EXPECT_EQ(sender.Send(kRow, kPoint), std::nullopt);
    ExpectRow(doc, "3", "gum.jpg");
    // Eleven cells from B end at L, so M3 is the first cell beyond the row. B4 is where the next
    // row will go and must still be empty.
    EXPECT_EQ(TProbe::Type(doc, "M3"), css::table::CellContentType_EMPTY);
    EXPECT_EQ(TProbe::Type(doc, "B4"), css::table::CellContentType_EMPTY);
    EXPECT_EQ(TProbe::SelectionName(doc), GetParam().AfterFirst);

    TResultRow second = kRow;
    // A name of its own shows that the second transfer wrote row 4 and did not touch row 3.
    second[0] = "second.jpg";
    EXPECT_EQ(sender.Send(second, kPoint), std::nullopt);
    ExpectRow(doc, "4", "second.jpg");
    EXPECT_EQ(TProbe::Text(doc, "B3"), "gum.jpg");
    EXPECT_EQ(TProbe::SelectionName(doc), GetParam().AfterSecond);
}

INSTANTIATE_TEST_SUITE_P(Cases, LibreOfficeCalcSelection,
                         ::testing::Values(TSelectionCase{"Cell", "B3", "B4", "B5"},
                                           TSelectionCase{"Block", "B3:C5", "B4:C6", "B5:C7"}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(LibreOfficeCalc, WithNoDocumentOpenANewOneGetsTheRowAtA1) {
    probe.CloseAll();
    EXPECT_EQ(sender.Send(kRow, kPoint), std::nullopt);
    const auto documents = probe.Documents();
    // An ASSERT, because the lines below read documents[0].
    ASSERT_EQ(documents.size(), 1u);
    EXPECT_EQ(TProbe::Text(documents[0], "A1"), "gum.jpg");
    // The row starts in A here, so its eleventh value stands in K and not in L.
    EXPECT_EQ(TProbe::Cell(documents[0], "K1")->getValue(), 3.0);
    EXPECT_EQ(TProbe::SelectionName(documents[0]), "A2");
}

TEST_F(LibreOfficeCalc, CommaDecimalTextsArriveAsNumbers) {
    const auto doc = probe.FreshDocument("B3");
    // The same values as in kRow, so ExpectRow can check them unchanged. Only the decimal
    // separator differs, and the settings passed to Send name it.
    const TResultRow row = {"gum.jpg", "20", "HSI", "204231", "0,25909", "0,61071",
                            "0,50000", "0,12500", "2,50000000000000E-001", "-1,00000", "3"};
    EXPECT_EQ(sender.Send(row, TFormatSettings{","}), std::nullopt);
    ExpectRow(doc, "3", "gum.jpg");
}

// What the user has in the sheet is never written over: a number, a
// formula or a text among the eleven cells sends the row further down;
// cells beside them do not count.
TEST_F(LibreOfficeCalc, TheRowGoesToTheFirstRowWhoseElevenCellsAreEmpty) {
    const auto doc = probe.FreshDocument("B3");
    // The row would take B to L. Row 3 is blocked by its last cell, L3, row 4 by the formula in C4
    // and row 5 by the text in F5. Row 6 is free, because M6 lies one column past L, so the row
    // lands there and the selection moves to B7.
    TProbe::Cell(doc, "L3")->setValue(7.0);
    TProbe::Cell(doc, "C4")->setFormula(U("=1+1"));
    Reference<css::text::XText>(TProbe::Cell(doc, "F5"), UNO_QUERY_THROW)->setString(U("note"));
    Reference<css::text::XText>(TProbe::Cell(doc, "M6"), UNO_QUERY_THROW)->setString(U("beside"));
    EXPECT_EQ(sender.Send(kRow, kPoint), std::nullopt);
    ExpectRow(doc, "6", "gum.jpg");
    EXPECT_EQ(TProbe::Cell(doc, "L3")->getValue(), 7.0);
    EXPECT_EQ(Utf8(TProbe::Cell(doc, "C4")->getFormula()), "=1+1");
    EXPECT_EQ(TProbe::Text(doc, "F5"), "note");
    EXPECT_EQ(TProbe::Text(doc, "M6"), "beside");
    EXPECT_EQ(TProbe::SelectionName(doc), "B7");
}

TEST_F(LibreOfficeCalc, ASelectedPictureIsNoPlaceForTheRow) {
    const auto doc = probe.FreshDocument("B3");
    const Reference<css::drawing::XShape> shape(
        Reference<css::lang::XMultiServiceFactory>(doc, UNO_QUERY_THROW)
            ->createInstance(U("com.sun.star.drawing.RectangleShape")),
        UNO_QUERY_THROW);
    // In hundredths of a millimetre, so 20 by 10 mm.
    shape->setSize(css::awt::Size(2000, 1000));
    const Reference<css::drawing::XDrawPage> page(
        Reference<css::drawing::XDrawPagesSupplier>(doc, UNO_QUERY_THROW)->getDrawPages()->getByIndex(0), UNO_QUERY_THROW);
    // The shape has to be on the sheet's draw page before the view can select it.
    page->add(shape);
    Reference<css::view::XSelectionSupplier>(doc->getCurrentController(), UNO_QUERY_THROW)
        ->select(css::uno::Any(shape));

    const auto message = sender.Send(kRow, kPoint);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->Text, StrRes::SpreadsheetSelectionNotCells);
    // Neither the cell selected earlier nor A1, where a new document would get its row, may have
    // been filled in place of the shape.
    EXPECT_EQ(TProbe::Type(doc, "B3"), css::table::CellContentType_EMPTY);
    EXPECT_EQ(TProbe::Type(doc, "A1"), css::table::CellContentType_EMPTY);
}

TEST_F(LibreOfficeCalc, OnTheLastRowTheRowIsWrittenAndTheSelectionStays) {
    // 1048576 is the last row of a Calc sheet, so there is no line below for the selection to move
    // to.
    const auto doc = probe.FreshDocument("A1048576");
    const auto message = sender.Send(kRow, kPoint);
    ASSERT_TRUE(message);
    // Here a message does not mean that nothing was written: the row is in place, and the text
    // tells the user that the sheet ends.
    EXPECT_EQ(message->Text, StrRes::SpreadsheetLastRow);
    EXPECT_EQ(TProbe::Text(doc, "A1048576"), "gum.jpg");
    EXPECT_EQ(TProbe::Cell(doc, "K1048576")->getValue(), 3.0);
    EXPECT_EQ(TProbe::SelectionName(doc), "A1048576");
}

TEST_F(LibreOfficeCalc, ALockedCellOfAProtectedSheetKeepsItsContentAndTheUserIsTold) {
    const auto doc = probe.FreshDocument("B3");
    // Every cell is locked unless the user unlocked it; here they unlocked all but C3 and E3.
    for (const char* name : {"B3", "D3", "F3", "G3", "H3", "I3", "J3", "K3", "L3"}) {
        // The first of the four flags is the lock, and false opens the cell. This has to come
        // before protect, since a protected sheet refuses changes to its cells' attributes.
        Reference<css::beans::XPropertySet>(TProbe::Cell(doc, name), UNO_QUERY_THROW)
            ->setPropertyValue(U("CellProtection"), css::uno::Any(css::util::CellProtection(false, false, false, false)));
    }
    Reference<css::util::XProtectable>(TProbe::Sheet(doc), UNO_QUERY_THROW)->protect(U(""));

    const auto message = sender.Send(kRow, kPoint);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->Kind, TMessageKind::Error);
    // Two, for C3 and E3. The other nine cells are open and get their values, as B3 and L3 show.
    EXPECT_EQ(message->Text, Format(StrRes::SpreadsheetCellsRefusedFormat, {2}));
    EXPECT_EQ(TProbe::Type(doc, "C3"), css::table::CellContentType_EMPTY);
    EXPECT_EQ(TProbe::Type(doc, "E3"), css::table::CellContentType_EMPTY);
    EXPECT_EQ(TProbe::Text(doc, "B3"), "gum.jpg");
    EXPECT_EQ(TProbe::Cell(doc, "L3")->getValue(), 3.0);
}

TEST_F(LibreOfficeCalc, ARunningOfficeThatDoesNotListenTakesThePipeOverFromTheLauncher) {
    // The user's own office: running, but not on our pipe. soffice hands the
    // pipe to it and exits; no second office is left behind.
    const auto doc = probe.FreshDocument("C7");
    // Declared before the sender whose callback writes to it, so that it outlives that sender. It
    // is atomic because the callback may run on another thread.
    std::atomic<pid_t> launcher = -1;
    TLibreOfficeOptions options;
    // A pipe nobody listens on yet, so the first attempt to connect fails and a launcher has to be
    // started.
    options.PipeName = office.Pipe() + "-handover";
    options.ExtraArguments = office.PrivateArguments();
    options.Started = [&](std::int64_t pid) { launcher = static_cast<pid_t>(pid); };
    TSpreadsheetSender handover(MakeLibreOfficeCalc(options));
    EXPECT_EQ(handover.Send(kRow, kPoint), std::nullopt);
    EXPECT_EQ(TProbe::Text(doc, "C7"), "gum.jpg");
    EXPECT_EQ(TProbe::SelectionName(doc), "C8");
    // This probe still talks through the first pipe. The row and the single document it sees show
    // that both pipes lead to the same office.
    EXPECT_EQ(probe.Documents().size(), 1u);
    ASSERT_GT(launcher.load(), 0);
    // Waits up to 10 seconds. The launcher's entry stays in the process table until the target has
    // waited for it, so the check below covers the reaping and not just the exit.
    for (int i = 0; i < 200 && !ProcessGone(launcher); ++i) std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(ProcessGone(launcher)) << "the launcher was not reaped";
}

TEST_F(LibreOfficeCalc, WithoutAnOfficeTheMessageNamesWhatWasLookedFor) {
    TLibreOfficeOptions options;
    // Both ways to an office are closed: the program does not exist, and no office listens on the
    // pipe named below.
    options.Program = "/nonexistent/soffice";
    options.PipeName = office.Pipe() + "-nobody";
    TSpreadsheetSender nowhere(MakeLibreOfficeCalc(options));
    const auto message = nowhere.Send(kRow, kPoint);
    ASSERT_TRUE(message);
    EXPECT_EQ(*message, (TMessage{TMessageKind::Error, TMessageButton::Close,
                                  std::string(StrRes::ExcelNotFound) + "\r\n" +
                                      StrRes::SpreadsheetLookedForLibreOffice}));
}

TEST_F(LibreOfficeCalc, AnOfficeThatStopsAnsweringDoesNotHoldTheCallerAndTheLateRowIsDropped) {
    const auto doc = probe.FreshDocument("B3");
    // The second argument is how long Send waits for an answer; the message below repeats it as 1.
    // SIGSTOP freezes the office but leaves its pipe open, so the call hangs instead of failing at
    // once.
    TSpreadsheetSender impatient(MakeLibreOfficeCalc(office.Options()), 1s);
    ::kill(office.Pid(), SIGSTOP);
    const auto message = impatient.Send(kRow, kPoint);
    ::kill(office.Pid(), SIGCONT);
    // Checked only after SIGCONT: a failing ASSERT leaves the test at once, and the shared office
    // would stay frozen for the tests that follow.
    ASSERT_TRUE(message);
    EXPECT_EQ(message->Text, Format(StrRes::SpreadsheetNoAnswerFormat, {1}));

    // The next transfer waits for the late one, which stopped before writing.
    TResultRow next = kRow;
    next[0] = "next.jpg";
    EXPECT_EQ(impatient.Send(next, kPoint), std::nullopt);
    // Had the late row been written after all, B3 would hold "gum.jpg" and this row would stand in
    // B4.
    EXPECT_EQ(TProbe::Text(doc, "B3"), "next.jpg");
    EXPECT_EQ(TProbe::Type(doc, "B4"), css::table::CellContentType_EMPTY);
    EXPECT_EQ(TProbe::SelectionName(doc), "B4");
}

// ---- A study's table into a new sheet ----------------------------------------

// Texts that Calc would read as a number or a formula if typed stay texts.
const TSheetTable kStudy = {
    {"id", "side", "file", "cycles", "z_score", "notes"},
    {{"P01", "1", "P01_20_side1.jpg", "20", "5.88232755661011E-001", ""},
     {"007", "2", "007_5.png", "-3", "-1.00000", "=1+1"},
     {"1e5"}}};

TEST_F(LibreOfficeCalc, ATableLandsInANewSheetAfterTheUsersWithItsHeaderSelected) {
    const auto doc = probe.FreshDocument("B3");
    TProbe::Cell(doc, "A1")->setValue(7.0);
    EXPECT_EQ(sender.SendTable(kStudy, "Study"), std::nullopt);

    ASSERT_EQ(TProbe::SheetNames(doc), (std::vector<std::string>{"Sheet1", "Study"}));
    EXPECT_EQ(TProbe::ActiveSheetName(doc), "Study");
    // The header has six columns, A to F.
    EXPECT_EQ(TProbe::SelectionName(doc), "A1:F1");
    const std::vector<std::pair<std::string, std::string>> texts = {
        {"A1", "id"}, {"F1", "notes"}, {"A2", "P01"}, {"C2", "P01_20_side1.jpg"}, {"A3", "007"},
        {"F3", "=1+1"}, {"A4", "1e5"}};
    // "007" and "1e5" would both pass for numbers and "=1+1" for a formula, so the type matters
    // here as much as the text.
    for (const auto& [cell, text] : texts) {
        EXPECT_EQ(TProbe::Type(doc, cell), css::table::CellContentType_TEXT) << cell;
        EXPECT_EQ(TProbe::Text(doc, cell), text) << cell;
    }
    const std::vector<std::pair<std::string, double>> numbers = {
        {"B2", 1.0}, {"D2", 20.0}, {"E2", 0.588232755661011}, {"B3", 2.0}, {"D3", -3.0}, {"E3", -1.0}};
    for (const auto& [cell, value] : numbers) {
        EXPECT_EQ(TProbe::Type(doc, cell), css::table::CellContentType_VALUE) << cell;
        EXPECT_EQ(TProbe::Cell(doc, cell)->getValue(), value) << cell;
    }
    // F2 comes from an empty text, and B4 and F4 from a last row that holds just one text. A5 and
    // G1 lie below and to the right of the table.
    for (const char* cell : {"F2", "B4", "F4", "A5", "G1"})
        EXPECT_EQ(TProbe::Type(doc, cell), css::table::CellContentType_EMPTY) << cell;

    // The user's sheet is as it was; the same study again gets a sheet of its own.
    EXPECT_EQ(sender.SendTable(kStudy, "Study"), std::nullopt);
    EXPECT_EQ(TProbe::SheetNames(doc), (std::vector<std::string>{"Sheet1", "Study", "Study 2"}));
    // The second transfer made "Study 2" the active sheet, so this reads the new copy.
    EXPECT_EQ(TProbe::Text(doc, "A2"), "P01");
    // The probe reads the active sheet.
    Reference<css::sheet::XSpreadsheetView>(doc->getCurrentController(), UNO_QUERY_THROW)
        ->setActiveSheet(Reference<css::sheet::XSpreadsheet>(
            Reference<css::sheet::XSpreadsheetDocument>(doc, UNO_QUERY_THROW)->getSheets()->getByName(U("Sheet1")),
            UNO_QUERY_THROW));
    EXPECT_EQ(TProbe::Cell(doc, "A1")->getValue(), 7.0);
    EXPECT_EQ(TProbe::Type(doc, "A2"), css::table::CellContentType_EMPTY);
}

// Calc compares sheet names ignoring the case of every letter, beyond A-Z.
TEST_F(LibreOfficeCalc, ANameCalcFindsTakenInAnotherCaseGetsTheNextNumber) {
    const auto doc = probe.FreshDocument("A1");
    TProbe::AddSheet(doc, "\xc3\x89tude");  // "Étude"
    // The two names differ only in the case of their first letter, which UTF-8 writes as different
    // bytes, so comparing bytes or folding only A-Z would take this one for free.
    EXPECT_EQ(sender.SendTable(kStudy, "\xc3\xa9tude"), std::nullopt);
    EXPECT_EQ(TProbe::SheetNames(doc), (std::vector<std::string>{"\xc3\x89tude", "Sheet1", "\xc3\xa9tude 2"}));
}

TEST_F(LibreOfficeCalc, AProtectedWorkbookGetsNoSheetAndTheUserIsTold) {
    const auto doc = probe.FreshDocument("A1");
    // Protects the document itself and not one sheet, which is what forbids adding sheets.
    Reference<css::util::XProtectable>(doc, UNO_QUERY_THROW)->protect(U(""));
    const auto message = sender.SendTable(kStudy, "Study");
    ASSERT_TRUE(message);
    EXPECT_EQ(message->Text, Format(StrRes::SpreadsheetTableFailedFormat, {StrRes::SpreadsheetWorkbookProtected}));
    EXPECT_EQ(TProbe::SheetNames(doc), (std::vector<std::string>{"Sheet1"}));
}

// The office this leaves running, started by the target, serves the tests after it.
TEST_F(LibreOfficeCalc, AnOfficeClosedSinceTheLastTransferIsStartedAgain) {
    probe.FreshDocument("B3");
    EXPECT_EQ(sender.Send(kRow, kPoint), std::nullopt);
    // Leaves the sender with a connection to an office that is gone. The next Send has to notice
    // that and start a new one with the program given in Options().
    office.Kill();

    EXPECT_EQ(sender.Send(kRow, kPoint), std::nullopt);
    // Without this, m_pid would stay -1 and nothing would stop the new office at the end.
    office.TakeOverStartedOffice();
    // The fixture's own probe still points at the killed office, so a new one is made.
    const auto documents = office.Probe().Documents();
    ASSERT_EQ(documents.size(), 1u);
    EXPECT_EQ(TProbe::Text(documents[0], "A1"), "gum.jpg");
    EXPECT_EQ(TProbe::SelectionName(documents[0]), "A2");
}

}  // namespace
}  // namespace mixalys
