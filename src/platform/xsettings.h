#pragma once
// The X settings a desktop's settings daemon publishes (the XSETTINGS
// protocol): a property on the window that owns the screen's
// _XSETTINGS_S<n> selection, holding typed name/value pairs.
#include <cstdint>
#include <optional>
#include <span>

namespace orvane {

// Xft/DPI in dots per inch (the property keeps it in 1024ths) from the
// property's bytes, if the settings hold it as an integer. Settings that are
// cut short or malformed give nothing, as do a missing or non-positive value.
std::optional<double> xsettings_dpi(std::span<const std::uint8_t> settings);

}  // namespace orvane
