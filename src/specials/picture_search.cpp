// Finding a picture file and recognising its format.
#include <cstring>
#include <string>

#include "config/path_search.h"
#include "base/diagnostics.h"
#include "base/settings.h"
#include "platform/system.h"
#include "specials/picture_input.h"
#include "specials/pictures.h"
#include "config/config_part.h"

namespace {

constexpr const char* extensions[] = {".pcx", ".msp", ".bmp"};

// The figure path first, then the path the PINTOXGRAPH variable names.
FileHandle open_on_paths(const SpecialContext& ctx, const std::string& name)
{
    if (FileHandle f = search_open(ctx.config.path_search, ctx.settings.figure_path, name.c_str(), "rb"))
        return f;
    if (const char* extra = env_value("PINTOXGRAPH"))
        return search_open(ctx.config.path_search, extra, name.c_str(), "rb");
    return nullptr;
}

using Decoder = void (*)(const SpecialContext&, PictureInput&, const PictureRequest&);

// By the first four bytes, later tests overriding earlier ones; none when
// the file is of none of the three formats.
Decoder recognise(PictureInput& in)
{
    unsigned char head[4];
    picture_read(in, head, sizeof head);   // a shorter file is tested on what it has
    Decoder decoder = nullptr;
    if (head[0] == 10 && head[2] == 1)
        decoder = decode_pcx;
    if (std::memcmp(head, "DanM", 4) == 0 || std::memcmp(head, "LinS", 4) == 0)
        decoder = decode_msp;
    if (head[0] == 'B' && head[1] == 'M')
        decoder = decode_bmp;
    picture_seek(in, 0);
    in.ended = false;
    return decoder;
}

} // namespace

void include_graph(const SpecialContext& ctx, const char* name, double wanted_width, double wanted_height)
{
    // The name from here on is the one opened, with the extension that
    // was found.
    std::string opened = name;
    FileHandle file = open_on_paths(ctx, opened);
    for (const char* extension : extensions) {
        if (file)
            break;
        opened = std::string(name) + extension;
        file = open_on_paths(ctx, opened);
    }
    Decoder decoder = nullptr;
    PictureInput in{};
    if (file) {
        in = picture_input(*file);
        decoder = recognise(in);
    }
    if (!decoder) {
        report_error(format_text("ky:graph: %s: File not found", name));
        return;
    }
    decoder(ctx, in, PictureRequest{opened.c_str(), wanted_width, wanted_height});
}
