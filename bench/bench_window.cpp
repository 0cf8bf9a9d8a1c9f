// The window as its user waits for it: from start to the first painted
// window, and from a Calculate click to the results shown, on the example
// specimen (1000 x 750 after rescaling), beside the core's Calculate and
// CalcResults on the same picture in the same run. Runs on an X display.
#include "app/specimen/AnalysisCommands.h"
#include "window/MainForm.h"

#include "ui_MainForm.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPushButton>

#include <chrono>
#include <filesystem>

namespace {

using namespace mixalys;
namespace fs = std::filesystem;

const fs::path kExamples = fs::path(MIXALYS_SOURCE_DIR) / "examples";

// Counts the paint events of one widget.
class TPaintCounter : public QObject {
public:
    int Paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++Paints;
        return false;
    }
};

// Runs the event loop until `widget` has been painted `count` more times.
void WaitForPaint(QWidget* widget, TPaintCounter& counter, int before) {
    while (counter.Paints <= before) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    (void)widget;
}

void Window_StartToFirstPaint(benchmark::State& bs) {
    for (auto _ : bs) {
        QElapsedTimer timer;
        timer.start();
        TMainForm window(TStartOptions{fs::temp_directory_path() / "mixalys", {}, {}, {}, {}});
        TPaintCounter counter;
        window.Controls().MemoResults->viewport()->installEventFilter(&counter);
        window.show();
        WaitForPaint(&window, counter, 0);
        bs.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) * 1e-9);
    }
}

// One window with the example opened and its strokes loaded, for all runs.
TMainForm& ExampleWindow() {
    static TMainForm* window = [] {
        QDir::setCurrent(QString::fromStdString(kExamples.string()));
        auto* w = new TMainForm(TStartOptions{kExamples / "mixalys", {}, {}, {}, {}});
        w->show();
        w->OpenImageFiles({kExamples / "gum-photo.jpg"});
        w->LoadScribbleFile(kExamples / "gum-scribbles.png");
        QCoreApplication::processEvents();
        return w;
    }();
    return *window;
}

void Window_CalculateClick_1000x750(benchmark::State& bs) {
    TMainForm& window = ExampleWindow();
    TPaintCounter counter;
    window.Controls().MemoResults->viewport()->installEventFilter(&counter);
    for (auto _ : bs) {
        const int before = counter.Paints;
        QElapsedTimer timer;
        timer.start();
        window.Controls().CalcBut->click();
        window.Controls().MemoResults->viewport()->update();
        WaitForPaint(&window, counter, before);
        bs.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) * 1e-9);
    }
}

// The click's handler alone: Calculate and everything the window updates,
// before the event loop paints it.
void Window_CalculateHandler_1000x750(benchmark::State& bs) {
    TMainForm& window = ExampleWindow();
    for (auto _ : bs) {
        QElapsedTimer timer;
        timer.start();
        window.Controls().CalcBut->click();
        bs.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) * 1e-9);
        QCoreApplication::processEvents();
    }
}

// One mouse move while scribbling, until the view is painted again.
void Window_BrushMove_1000x750(benchmark::State& bs) {
    TMainForm& window = ExampleWindow();
    TImageView* view = window.Controls().MainImage;
    TPaintCounter counter;
    view->installEventFilter(&counter);
    const QPointF start(50, 50);
    QMouseEvent press(QEvent::MouseButtonPress, start, view->mapToGlobal(start), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(view, &press);
    int step = 0;
    for (auto _ : bs) {
        const QPointF at(60 + step % 400, 60 + (step / 400) % 300);
        ++step;
        const int before = counter.Paints;
        QElapsedTimer timer;
        timer.start();
        QMouseEvent move(QEvent::MouseMove, at, view->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view, &move);
        WaitForPaint(view, counter, before);
        bs.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) * 1e-9);
    }
    QMouseEvent release(QEvent::MouseButtonRelease, start, view->mapToGlobal(start), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(view, &release);
    window.ActionUndoExecute();
}

void Core_CalculateCalcResults_1000x750(benchmark::State& bs) {
    ProgramState state = ExampleWindow().State();
    for (auto _ : bs) {
        const auto start = std::chrono::steady_clock::now();
        Calculate(state);
        benchmark::DoNotOptimize(CalcResults(state));
        bs.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

}  // namespace

BENCHMARK(Window_StartToFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true)->Iterations(3);
BENCHMARK(Window_CalculateClick_1000x750)->UseManualTime()->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true)->Iterations(5);
BENCHMARK(Window_CalculateHandler_1000x750)->UseManualTime()->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true)->Iterations(5);
BENCHMARK(Window_BrushMove_1000x750)->UseManualTime()->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true)->Iterations(50);
BENCHMARK(Core_CalculateCalcResults_1000x750)->UseManualTime()->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true)->Iterations(5);

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
