// Decoding a hostile advert picture: a reply of under a hundred bytes whose header claims
// 20000 x 20000 or 60000 x 60000 pixels. The goal is no memory beyond the reply itself and
// no time to speak of: peak_rss_MB is the process's peak resident size after the runs (the
// program itself takes a few MB), rss_rise_MB how far the runs raised it.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include "platform/net/html_page.hpp"
#include "support/pictures/picture_bombs.hpp"

namespace {

double peakRssMb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

void BM_DecodePictureBomb(benchmark::State& state) {
    const auto side = static_cast<std::uint32_t>(state.range(0));
    const std::string bomb = picturebomb::pngClaiming(side, side);
    const double before = peakRssMb();
    for (auto _ : state) benchmark::DoNotOptimize(pf::HtmlPage::decodeImage(bomb));
    state.counters["peak_rss_MB"] = peakRssMb();
    state.counters["rss_rise_MB"] = peakRssMb() - before;
}
BENCHMARK(BM_DecodePictureBomb)->Arg(20000)->Arg(60000)->Iterations(3);

}  // namespace
