#pragma once
// The pictures on the transport bar's buttons, drawn as shapes so that they
// stay sharp at any button size.

#include "media_player_types.h"

#include <QRect>

class QPainter;

namespace sonarium::vcl {

enum class GlyphLook { Coloured, Plain, Disabled };

// Draws button's glyph centred in area, as large as fits in a square.
void paintTransportGlyph(QPainter& painter, const QRect& area, TMPBtnType button, GlyphLook look);

}  // namespace sonarium::vcl
