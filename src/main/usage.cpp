/*
 * Builds the complete texts for --help and --version, each ending in a newline, so the caller
 * prints them unchanged. The option list is written by hand, apart from the matching in
 * select_mode, so a changed option must be edited in both places.
 */
#include "main/usage.h"

#include "product.h"

namespace zeb {

std::string usage_text() {
    return "Použití: zeb-overlay [--unregister | --status | --demo [ŠTÍTEK] | --help | --version]\n"
           "\n"
           "Bez argumentů zaregistruje program pro Chrome, Edge, Chromium a další nalezené\n"
           "prohlížeče založené na Chromiu a výsledek ukáže v okně.\n"
           "\n"
           "  --unregister     odstraní registraci a výsledek ukáže v okně\n"
           "  --status         ukáže v okně, pro koho je program zaregistrovaný, a nic nemění\n"
           "  --demo [ŠTÍTEK]  nasdílí obrazovku (nebo okno window:ID:0), nakreslí dva tahy\n"
           "                   a skončí\n"
           "  --help           vypíše tuto nápovědu\n"
           "  --version        vypíše verzi\n"
           "  --write-manifest zapíše manifest vedle programu (krok instalačního balíčku)\n"
           "\n"
           "Prohlížeč program spouští sám, s původem rozšíření chrome-extension://…/.\n";
}

std::string version_text() {
    // The leading std::string makes each + join text; a literal and a character pointer cannot be
    // added.
    return std::string("zeb-overlay (") + kProductName + ") " + kProductVersion + "\n";
}

}  // namespace zeb
