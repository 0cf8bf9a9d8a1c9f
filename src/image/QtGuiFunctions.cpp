/*
 * Holds the installed provider in one atomic pointer and calls it anew at every lookup, caching no
 * table here.
 */
#include "image/QtGuiFunctions.h"

#include <atomic>

namespace mixalys {

namespace {

std::atomic<TQtGuiProvider> g_provider{nullptr};

}  // namespace

TQtGuiProvider SetQtGuiProvider(TQtGuiProvider provider) { return g_provider.exchange(provider); }

const TQtGuiFunctions* InstalledQtGui() {
    const TQtGuiProvider provider = g_provider.load();
    return provider ? &provider() : nullptr;
}

}  // namespace mixalys
