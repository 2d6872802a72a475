// The fixture of the tests that run the section scan over documents made
// at test time: a temporary directory that is the PK and TFM path (and
// the figure path), quiet runs, documents whose first page carries the font
// definitions, and scan_sections run on them.
#pragma once

#include <string>
#include <vector>

#include "support/document_pages.h"
#include "support/dvi_writer.h"
#include "support/in_process.h"

class SectionScanTest : public QuillTest {
protected:
    DocumentFiles files;

    void SetUp() override;

    // A document whose pages hold these commands, numbered 1, 2, ..., with
    // the definitions on the first.
    static DviWriter pages_document(const std::vector<std::string>& pages, const std::string& definitions);

    // The section scan over the document, its end and error stream.
    Outcome divide(const DviWriter& dvi);
};
