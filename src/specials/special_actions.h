// What the rows of the special tables do.
#pragma once

// At scan time.
void header_text_special(char* text);      // "!": literal header text
void background_special(char* text);
void color_scan_special(char* text);
void header_file_special(char* text);
void landscape_special(char* text);
void papersize_special(char* text);
void ignore_special(char* text);

// Output time.
void quoted_literal_special(char* text);   // a text that begins with a double quote
void color_output_special(char* text);
void ps_special(char* text);               // "ps:" and its forms
void warning_special(char* text);
// A tpic command gets the whole special text and reads its own arguments.
template <void (*Draw)(const char*)>
void tpic_row(char* text)
{
    Draw(text);
}
