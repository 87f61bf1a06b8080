#pragma once
// The matched transfer as the plain search it must agree with: for each
// weight row a walk over the record rows from T on, converting both sequence
// numbers at every step, the record's first. And the fast transfer run the
// same way, so the two outcomes can be compared.

#include "merge/TransferFixture.h"
#include "toolkit/Convert.h"

struct TOutcome {
  std::vector<std::string> weights;
  std::vector<std::string> log;
  std::string error;
  std::string saveName;
};

inline TOutcome PlainSearch(TTable& records, const TTable& weights,
                            const std::string& testRowText) {
  TOutcome out;
  try {
    for (std::int64_t j = 0; j < weights.Count(); ++j) {
      bool found = false;
      const std::int64_t t = StrToInt(testRowText);
      std::int64_t k = t - 1;
      std::string r;
      std::int32_t w = 0;
      do {
        ++k;
        r = std::string(StripLeadingZeros(records.SubItem(k, kBsorszSubItem)));
        const std::int32_t rv = StrToInt(r);
        w = StrToInt(Trim(weights.SubItem(j, 0)));
        if (rv == w) {
          records.SetSubItem(k, kSulySubItem, Trim(weights.SubItem(j, WeightColumn)));
          found = true;
        }
      } while (!found && k != records.Count() - 1);
      out.log.push_back(IntToStr(w) + (found ? "->" + r : std::string(kNoMatchLogSuffix)));
      out.saveName = std::string(records.SubItem(1, kDatumSubItem)) + ".txt";
    }
  } catch (const EToolkitError& error) {
    out.error = error.what();
  }
  out.weights = Weights(records);
  return out;
}

// The fast transfer alone, or within the whole run (`whole`: "2. oszlop",
// matched), which normalises the weights first.
inline TOutcome Fast(TTable& records, TTable& weights, const std::string& testRowText,
                     bool whole = false) {
  TOutcome out;
  TRecordedControls state;
  state.testRows = testRowText;
  state.saveName = "";
  state.column = 0;
  state.mode = 0;
  try {
    if (whole) {
      RunTransfer(records, weights, state);
    } else {
      MatchedTransfer(records, weights, state);
    }
  } catch (const EToolkitError& error) {
    out.error = error.what();
  }
  out.log = state.log;
  out.saveName = state.saveName;
  out.weights = Weights(records);
  return out;
}
