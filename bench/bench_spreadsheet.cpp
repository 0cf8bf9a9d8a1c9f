// Sending one result row to LibreOffice Calc: to an office that runs already,
// and the first send that has to start the office (through soffice, as the
// window does), with a profile used before and with a fresh one. Then a
// study's table of 500 rows of 60 columns into a new sheet, in blocks as the
// transfer writes it and, for comparison, cell by cell. The offices are
// headless, on pipes and profiles of their own, and stopped at the end.
#include "export/SpreadsheetSender.h"
#include "export/spreadsheet/LibreOfficeCalc.h"
#include "../tests/support/OfficePipes.h"

#include <benchmark/benchmark.h>

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace {

using namespace mixalys;
using namespace std::chrono_literals;

const TResultRow kRow = {"gum.jpg", "20", "HSI", "204231", "0.25909", "0.61071",
                         "0.50000", "0.12500", "2.50000000000000E-001", "-1.00000", "3"};

// soffice's launcher stays the parent of the office it starts: stopping its
// children stops the office, and the launcher then ends (and is reaped).
// The pipes that the killed office leaves behind are removed.
void StopOfficeStartedBy(pid_t launcher) {
    std::vector<std::string> pipes;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string pid, name, state;
        pid_t parent = 0;
        // "pid (name) state ppid ..."; office names hold no blanks.
        if (stat >> pid >> name >> state >> parent && parent == launcher) {
            const pid_t office = std::stoi(pid);
            for (const std::string& pipe : test::OfficePipesOf(office)) pipes.push_back(pipe);
            ::kill(office, SIGKILL);
        }
    }
    for (int i = 0; i < 200 && ::kill(launcher, 0) == 0; ++i) std::this_thread::sleep_for(50ms);
    for (const std::string& pipe : pipes) ::unlink(pipe.c_str());
}

class TBenchOffice {
public:
    explicit TBenchOffice(const std::string& name)
        : m_profile(std::filesystem::temp_directory_path() / ("mixalys-bench-" + name + "-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(m_profile);
        m_options.PipeName = "mixalys-bench-" + name + "-" + std::to_string(::getpid());
        m_options.ExtraArguments = {"--headless", "-env:UserInstallation=file://" + m_profile.string()};
        m_options.StartTimeout = 120s;
        m_options.Started = [this](std::int64_t pid) { m_launcher = static_cast<pid_t>(pid); };
    }
    ~TBenchOffice() {
        Stop();
        std::error_code ec;
        std::filesystem::remove_all(m_profile, ec);
    }
    void Stop() {
        if (m_launcher > 0) StopOfficeStartedBy(m_launcher);
        m_launcher = -1;
    }
    void Fresh() {
        Stop();
        std::filesystem::remove_all(m_profile);
        std::filesystem::create_directories(m_profile);
    }
    void Send(std::chrono::milliseconds deadline = TSpreadsheetSender::kDefaultDeadline) {
        TSpreadsheetSender sender(MakeLibreOfficeCalc(m_options), deadline);
        if (const auto message = sender.Send(kRow, TFormatSettings{"."})) throw std::runtime_error(message->Text);
    }
    std::unique_ptr<ISpreadsheetProgram> Program() const { return MakeLibreOfficeCalc(m_options); }

private:
    std::filesystem::path m_profile;
    TLibreOfficeOptions m_options;
    std::atomic<pid_t> m_launcher = -1;
};

void SendRow_RunningOffice(benchmark::State& state) {
    TBenchOffice office("running");
    office.Send(120s);  // starts it
    for (auto _ : state) office.Send();
}

void FirstSendStartingOffice_UsedProfile(benchmark::State& state) {
    TBenchOffice office("used");
    office.Send(120s);  // makes the profile
    office.Stop();
    for (auto _ : state) {
        office.Send(120s);
        state.PauseTiming();
        office.Stop();
        state.ResumeTiming();
    }
}

void FirstSendStartingOffice_FreshProfile(benchmark::State& state) {
    TBenchOffice office("fresh");
    for (auto _ : state) {
        state.PauseTiming();
        office.Fresh();
        state.ResumeTiming();
        office.Send(120s);
    }
}

// A study as its results file has it: 500 specimens, 60 columns of
// identifiers, file names, integers, scientific numbers and notes.
TSheetTable StudyTable() {
    TSheetTable table;
    for (int c = 0; c < 60; ++c) table.Header.push_back("column_" + std::to_string(c));
    for (int r = 0; r < 500; ++r) {
        std::vector<std::string>& row = table.Rows.emplace_back();
        char id[16];
        std::snprintf(id, sizeof id, "P%03d", r + 1);
        row = {id, std::to_string(r % 2 + 1), std::string(id) + "_20_side1.jpg", "20", "HSI", "204231"};
        for (int c = static_cast<int>(row.size()); c < 59; ++c) row.push_back("5.88232755661011E-001");
        row.push_back("a note; another");
    }
    return table;
}

// The program as it would be without block writes: every cell on its own
// (the interface's default), everything else passed through.
class TCellByCell final : public ISpreadsheetProgram {
public:
    explicit TCellByCell(std::unique_ptr<ISpreadsheetProgram> inner) : m_inner(std::move(inner)) {}
    std::unique_ptr<ISpreadsheetApplication> Obtain(std::stop_token stop) override {
        return std::make_unique<TApplication>(m_inner->Obtain(stop));
    }

private:
    class TApplication final : public ISpreadsheetApplication {
    public:
        explicit TApplication(std::unique_ptr<ISpreadsheetApplication> a) : m_a(std::move(a)) {}
        bool OpenActiveWorkbook() override { return m_a->OpenActiveWorkbook(); }
        bool OpenActiveSheet() override { return m_a->OpenActiveSheet(); }
        TSheetSize SheetSize() override { return m_a->SheetSize(); }
        std::optional<TCellBlock> Selection() override { return m_a->Selection(); }
        std::vector<std::int64_t> RowsWithContent(const TCellBlock& b) override { return m_a->RowsWithContent(b); }
        void WriteText(std::int64_t r, std::int64_t c, const std::string& t) override { m_a->WriteText(r, c, t); }
        void WriteNumber(std::int64_t r, std::int64_t c, double v) override { m_a->WriteNumber(r, c, v); }
        void Select(const TCellBlock& b) override { m_a->Select(b); }
        void ShowToUser() override { m_a->ShowToUser(); }
        std::vector<std::string> SheetNames() override { return m_a->SheetNames(); }
        bool AddSheet(const std::string& name) override { return m_a->AddSheet(name); }

    private:
        std::unique_ptr<ISpreadsheetApplication> m_a;
    };
    std::unique_ptr<ISpreadsheetProgram> m_inner;
};

void SendTable(ISpreadsheetProgram& program, const TSheetTable& table) {
    if (const auto message = mixalys::SendTable(program, table, "Study")) throw std::runtime_error(message->Text);
}

// Each send adds a sheet to the one document of the running office.
void SendStudyTable500x60_RunningOffice(benchmark::State& state) {
    TBenchOffice office("table");
    office.Send(120s);  // starts it
    const TSheetTable table = StudyTable();
    const auto program = office.Program();
    for (auto _ : state) SendTable(*program, table);
}

void SendStudyTable500x60_CellByCell_RunningOffice(benchmark::State& state) {
    TBenchOffice office("cells");
    office.Send(120s);
    const TSheetTable table = StudyTable();
    TCellByCell program(office.Program());
    for (auto _ : state) SendTable(program, table);
}

BENCHMARK(SendRow_RunningOffice)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(FirstSendStartingOffice_UsedProfile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(FirstSendStartingOffice_FreshProfile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(SendStudyTable500x60_RunningOffice)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(SendStudyTable500x60_CellByCell_RunningOffice)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
