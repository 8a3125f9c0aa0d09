// A response the program's web-resource handler made, kept whole so the stand-in can tell what
// it served.

#include "standin.h"

namespace standin {

bool Response::implements(REFIID iid) {
    return IsEqualIID(iid, IID_ICoreWebView2WebResourceResponse);
}

Response* make_response(IStream* content, int status, const std::string& headers) {
    static const auto response_table = table<Response, ICoreWebView2WebResourceResponseVtbl>();
    auto* response = new Response;
    response->lpVtbl = &response_table;
    response->status = status;
    response->headers = headers;
    if (content) {
        char chunk[4096];
        ULONG got = 0;
        while (SUCCEEDED(content->lpVtbl->Read(content, chunk, sizeof chunk, &got)) && got > 0) {
            response->body.append(chunk, got);
        }
    }
    return response;
}

}  // namespace standin
