#pragma once
class TTable;

// The weight every record gets from the reset, the form of a normalised weight.
extern const char* const kZeroWeight;

// Sets the weight ("suly") of every record row, test rows included, to "000,0".
void ResetWeights(TTable& records);
