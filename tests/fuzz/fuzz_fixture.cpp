#include "fuzz/fuzz_fixture.h"

#include <cstdio>

#include "base/settings.h"
#include "base/string_pool.h"
#include "driver/run.h"
#include "dvifile/dvi_input.h"
#include "dvifile/preamble.h"
#include "fonts/font_definition.h"
#include "fuzz/fuzz_samples.h"
#include "output/primitives.h"
#include "platform/file_io.h"
#include "support/dvi_writer.h"
#include "support/programs.h"
#include "support/scoped.h"
#include "fonts/font_part.h"
#include "output/output_part.h"
#include "support/test_run.h"

namespace {

struct Fixture {
    TempDir dir;
    std::string name = dir.path.string();
    std::string preamble = DviWriter().preamble().bytes();
    // The output of every run, opened once: the runs take it without
    // owning it (see fresh_fuzz_run).
    std::FILE* null_device = std::fopen("/dev/null", "w");

    Fixture()
    {
        // The configuration names the fixture directory as the current one.
        for (const NamedFile& f : fixture_files("."))
            dir.write(f.name, f.bytes);
    }
    ~Fixture()
    {
        if (null_device)
            std::fclose(null_device);
    }
    Fixture(const Fixture&) = delete;
    Fixture& operator=(const Fixture&) = delete;
};

Fixture& fixture()
{
    static Fixture made;
    return made;
}

void read_preamble_of(const std::string& bytes)
{
    auto* start = reinterpret_cast<const unsigned char*>(bytes.data());
    test_run.dvi_input.packet_pos = start;
    test_run.dvi_input.packet_end = start + bytes.size();
    read_dvi_preamble(test_run.dvi_input, test_run.facts);
    test_run.dvi_input.packet_pos = test_run.dvi_input.packet_end = nullptr;
}

} // namespace

const std::string& fuzz_directory()
{
    return fixture().name;
}

void write_input(const char* name, const uint8_t* data, size_t size)
{
    // A new file rather than the old one cut short: some file systems write
    // a truncated file out to the disk when it is closed.
    std::remove(name);
    // Plain stdio: an ofstream costs more to make than the write.
    if (std::FILE* f = std::fopen(name, "wb")) {
        if (size)
            std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
}

FontDesc& fuzz_font(const char* name, int32_t checksum, int dpi)
{
    constexpr int32_t ten_points = 10 << 16;
    FontDesc* f = new_font_desc(test_run.fonts, checksum, ten_points, ten_points, new_string(name), new_string(""));
    f->dpi = f->loaded_dpi = static_cast<uint16_t>(dpi);
    f->next = test_run.fonts.font_tables.font_list;
    test_run.fonts.font_tables.font_list = f;
    return *f;
}

void run_in_fixture(void (*entry)(const uint8_t* data, size_t size), const uint8_t* data, size_t size)
{
    ScopedDirectory here(fuzz_directory());
    entry(data, size);
    std::remove("missfont.log");
}

void end_fuzz_run()
{
    // The harness's only reset: every entry's fresh start comes here too.
    fresh_test_run("quill");
}

void fresh_fuzz_run()
{
    const Fixture& f = fixture();
    end_fuzz_run();
    settings.quiet = true;
    settings.secure = true;
    settings.no_font_making = true;
    const char* here = new_string(".");
    settings.tfm_path = settings.pk_path = settings.vf_path = settings.figure_path = here;
    settings.config_path = settings.pict_path = settings.font_library_path = here;
    settings.header_path = new_string(".;c:\\tarvo\\data\\quill");
    settings.font_library_names = "";
    settings.input_name = new_string("fuzz.dvi");
    test_run.facts.output_name = new_string("/dev/null");
    test_run.output.output_state.file = wrap_stream(f.null_device, false);
    test_run.output.output_state.stream = test_run.output.output_state.file->fp;
    read_preamble_of(f.preamble);
}
