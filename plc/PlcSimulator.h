#pragma once
// Simulated values in the process image: where the variable update reads a
// variable of each kind, the simulator puts it, and the saved image turns
// back into the same values.

#include <QString>

namespace tv {

class TPlcForm;

// Puts a simulated value (PLC units) into the image: bits into the coil,
// input or register image, words into the register images in the PLC's
// word order. Each word written is appended to `text` as 4 hexadecimal
// digits and a blank. A value that cannot be converted puts 0 into the
// variable's first word. Nothing is written outside the image.
void SimPutValue(TPlcForm &p, int fcode, int wordNo, int bitNo, int typeI, double value, QString &text);
// The value of a variable as the image holds it (0 for strings and unknown kinds).
double SimGetValue(const TPlcForm &p, int fcode, int wordNo, int bitNo, int typeI);

} // namespace tv
