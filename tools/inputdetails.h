// What an MP4 copy of the inputs' streams keeps beyond their packets and tags,
// read as ffmpeg's stream copy reads it: each selected stream's details (time
// base, frame rates, bit rate, side data, sample aspect ratio), and the chapters
// of the first input that has any, moved as the input's start becomes 0.
#pragma once

#include <vector>

#include "mp4/chapter.h"
#include "mp4/streamdetails.h"
#include "source/streamselect.h"

// One entry per selected stream, inputs and their streams in order.
std::vector<StreamDetails> ReadStreamDetails(const std::vector<SelectedInput>& inputs);

// The chapters of the first input that has chapters: each moved back by the
// input's start time (clamped at 0), those that end before it left out; empty
// when no input has chapters.
std::vector<Chapter> ReadChapters(const std::vector<SelectedInput>& inputs);
