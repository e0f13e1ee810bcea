// The main window laid out again: a resize between the small desk's size and the wide desk's,
// which places the splitters' areas, widens the grids' columns, spreads the criteria and lays
// the chart out anew; and the same with the distribution chart of fourteen bars on screen,
// whose category labels are fitted again on every size.

#include "window_program.h"

#include "graphs/selector.h"

#include <QApplication>
#include <benchmark/benchmark.h>

using namespace kesta;
using benchwin::Program;

namespace {

Program& program() {
    return benchwin::program(QSize(1280, 720));
}

void resizeBetweenDesks(benchmark::State& state, int graphType) {
    Program& p = program();
    selectCombo(p.ctx, 0, graphType);
    QCoreApplication::processEvents();
    bool wide = false;
    for (auto _ : state) {
        wide = !wide;
        p.win->resize(wide ? QSize(1600, 1000) : QSize(1280, 720));
        QCoreApplication::processEvents();
    }
    state.SetLabel(p.ctx.st.chart(ChartId::Graph2).visible() ? "distribution on screen"
                                                             : "comparison on screen");
}

void BM_ResizeWithComparison(benchmark::State& state) {
    resizeBetweenDesks(state, 0);
}
void BM_ResizeWithDistribution(benchmark::State& state) {
    resizeBetweenDesks(state, 2);
}

BENCHMARK(BM_ResizeWithComparison)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResizeWithDistribution)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
