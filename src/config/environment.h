// Search paths combined with environment variables.
#pragma once

// The combined path, in the string pool: new_text with "$(VAR)" references
// replaced by the variables' values and every empty element standing for
// old_path. With no new text, old_path itself.
const char* expand_path_list(const char* new_text, const char* old_path);

// The first pass takes the configuration path from TEXCONFIG; the second
// every other path from its variable.
void read_environment(bool first_pass);
