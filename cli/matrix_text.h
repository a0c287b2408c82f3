// A matrix as text: one line per row y, top to bottom; in each line the row's values for
// x = 0..W-1, separated by one space, each written as printf's "%.17g" would write it (C locale),
// so every double reads back to the same bits.
#pragma once

#include <ostream>
#include <string>

#include "picture/matrix.h"

namespace blocklab::cli {

void write_matrix_text(std::ostream& out, picture::ConstMatrixView m);
// Throws graphics::GraphicsError "Cannot create file %s" when the file cannot be written, and
// leaves any old file of that name as it was.
void save_matrix_text(const std::string& path, picture::ConstMatrixView m);

}  // namespace blocklab::cli
