// The product's name: the caption of every message box and the title while playing.
#pragma once

constexpr char kProductName8[] = "Vantorix: Belmorrian Edition (SNES)";
constexpr char16_t kProductName16[] = u"Vantorix: Belmorrian Edition (SNES)";
