#include "host/reader.h"

#include "host/dispatch.h"
#include "host/framing.h"
#include "host/json_text.h"
#include "platform/shell.h"
#include "product.h"

namespace zeb {

void run_reader(const HostState& state, std::FILE* in) {
    send_message(state, nlohmann::json{{"t", "hello"}, {"version", kProductVersion}});
    while (auto body = read_frame(in)) {
        // Holds a flood back in the pipe instead of piling it up in the loop and the pages. No
        // lock is held here, so the loop, which never waits for the reader, keeps draining.
        shell_wait_for_room();
        dispatch_message(state, parse_body(*body));
    }
    shell_exit(0);
}

}  // namespace zeb
