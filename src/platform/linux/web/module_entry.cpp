// The module's entry: the one symbol it exports, read by the shell once it has loaded it.

#include "platform/linux/web/web_state.h"

extern "C" __attribute__((visibility("default"))) const zeb::gtk::WebEngine* zeb_web_engine() {
    static const zeb::gtk::WebEngine engine{
        zeb::gtk::start_engine,
        zeb::gtk::new_view,
        zeb::gtk::load_page,
        zeb::gtk::run_script,
    };
    return &engine;
}
