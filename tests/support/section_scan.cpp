/*
 * SetUp makes the fixture's temporary directory the PK, TFM and figure path, pages_document builds
 * a DVI file page by page, and divide attaches its bytes to the test run and captures
 * scan_sections over them.
 */
#include "support/section_scan.h"

#include "base/settings.h"
#include "base/string_pool.h"
#include "dvi/sectioning.h"
#include "support/dvi_source.h"
#include "support/test_run.h"

void SectionScanTest::SetUp()
{
    QuillTest::SetUp();
    settings.quiet = true;
    // The TFM and figure paths reuse the same pooled string.
    settings.pk_path = new_string(files.dir.path.string());
    settings.tfm_path = settings.pk_path;
    settings.figure_path = settings.pk_path;
}

DviWriter SectionScanTest::pages_document(const std::vector<std::string>& pages, const std::string& definitions)
{
    DviWriter dvi;
    dvi.preamble();
    for (size_t i = 0; i < pages.size(); ++i) {
        dvi.bop(static_cast<int32_t>(i + 1));
        if (i == 0)
            dvi.raw(definitions);
        dvi.raw(pages[i]).eop();
    }
    return dvi.postamble();
}

Outcome SectionScanTest::divide(const DviWriter& dvi)
{
    attach_dvi_bytes(dvi.bytes());
    return capture([] { scan_sections(test_run); });
}
