#pragma once
// The main window's designed sizes and settings.

#include <QRect>

namespace sonarium::ui::layout {

inline constexpr const char* kTitle = "Velmoraz - Sonarium";
inline constexpr int kClientWidth = 383;
inline constexpr int kClientHeight = 89;
inline constexpr const char* kFontFamily = "System";
inline constexpr int kFontPixels = 13;

inline constexpr int kPBHeight = 62;                    // bottom panel
inline constexpr QRect kLWEB{262, 26, 118, 13};        // inside PB
inline constexpr const char* kWebFontFamily = "MS Sans Serif";
inline constexpr int kWebFontPixels = 11;
inline constexpr const char* kWebAddress = "velmoraz.example";
inline constexpr QRect kControl{2, 23, 253, 20};       // inside PB
inline constexpr int kPanel2Height = 21;               // top band of PB, holds the position bar
inline constexpr int kBEHeight = 19;                   // bottom band of PB
inline constexpr int kStatusPanelWidths[] = {180, 90, 50};
inline constexpr int kBandHeight = 26;                 // the cool bar at the top
inline constexpr QRect kToolBar1{9, 0, 370, 25};       // inside the band
inline constexpr QRect kPantalla{24, 32, 17, 17};      // before it is aligned
inline constexpr int kTimerIntervalMs = 10;

}  // namespace sonarium::ui::layout
