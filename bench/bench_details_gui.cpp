// The figure details pane: the pointer moving over the cells of the front grid one after
// another, each cell's figure written out and the pane's form chosen again; and the window
// resized between a height where the pane shows its widest form and one where it shows its
// narrowest, which measures every form.

#include "window_program.h"

#include "results/details_view.h"
#include "results/grids.h"
#include "results/results_view.h"

#include <QApplication>
#include <benchmark/benchmark.h>

using namespace kesta;
using benchwin::Program;

namespace {

Program& program() {
    return benchwin::program(QSize(1600, 1000));
}

void BM_PointAtCells(benchmark::State& state) {
    Program& p = program();
    auto* grids = p.win->findChild<GridsView*>();
    grids->setCurrentIndex(0);
    QCoreApplication::processEvents();
    GridView* grid = grids->grid(0);
    const int rows = grid->model()->rowCount(), cols = grid->model()->columnCount();
    int at = 0;
    for (auto _ : state) {
        const int r = 1 + at % (rows - 1), c = 1 + (at / (rows - 1)) % (cols - 1);
        ++at;
        emit grid->entered(grid->model()->index(r, c));
    }
    state.SetLabel(p.win->details()->form() == DetailsView::Form::Column ? "widest form"
                                                                         : "another form");
}

void BM_ResizeAcrossForms(benchmark::State& state) {
    Program& p = program();
    bool tall = false;
    for (auto _ : state) {
        tall = !tall;
        p.win->resize(tall ? QSize(1600, 1000) : QSize(1280, 720));
        QCoreApplication::processEvents();
    }
}

BENCHMARK(BM_PointAtCells)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ResizeAcrossForms)->Unit(benchmark::kMillisecond);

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
