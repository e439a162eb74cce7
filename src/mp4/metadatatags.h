// Metadata tags (title, artist, language, ...) as the containers name them: key and
// value pairs in the order the file gives them.
#pragma once

#include <string>
#include <utility>
#include <vector>

using MetadataTags = std::vector<std::pair<std::string, std::string>>;
