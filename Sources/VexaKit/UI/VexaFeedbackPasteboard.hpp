// The feedback sheet's "paste a screenshot": the image on the desktop clipboard, as the PNG
// attachment the feedback service uploads. Needs the Qt GUI application (the clipboard is the
// display server's); called on the main thread.
#pragma once

#include <optional>

#include "VexaKit/Cloud/VexaFeedbackService.hpp"

namespace VexaFeedbackService {

// PNG data on the clipboard is taken as it is; an image in any other format Qt can read is
// converted to PNG. Absent when the clipboard holds no image, or without a GUI application.
// The file name is "clipboard-" + Unix seconds + ".png"; size limits are the upload's.
std::optional<VexaFeedbackScreenshot> readScreenshotFromPasteboard();

}  // namespace VexaFeedbackService
