#include "support/dvi_source.h"

#include <cstdio>
#include <memory>

#include <gtest/gtest.h>

#include "dvi/dvi_input.h"

void attach_dvi_bytes(const std::string& bytes)
{
    FILE* fp = std::tmpfile();
    ASSERT_NE(fp, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), fp);
    std::rewind(fp);
    auto file = std::make_unique<File>();
    file->fp = fp;
    attach_dvi_file(std::move(file));
}

void use_packet(const std::string& bytes)
{
    auto* start = reinterpret_cast<const unsigned char*>(bytes.data());
    dvi_input.packet_pos = start;
    dvi_input.packet_end = start + bytes.size();
}
