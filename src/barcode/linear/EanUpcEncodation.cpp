/*
 * Does the check digit and UPC-E arithmetic that reading and drawing share, on ASCII digits that
 * the caller must have validated.
 */
#include "barcode/linear/EanUpcEncodation.h"

namespace kelm::linear {

char eanCheckDigit(std::string_view digits) {
    int sum = 0;
    int weight = 3;
    for (auto digit = digits.rbegin(); digit != digits.rend(); ++digit) {
        sum += weight * (*digit - '0');
        weight = 4 - weight;
    }
    // The outer remainder turns 10 into 0: "1234567" sums to 60 and gives '0'.
    return static_cast<char>('0' + (10 - sum % 10) % 10);
}

// Needs six digits in `x`; the sixth selects where the zeros go, so "123453" under system 0
// becomes "01230000045".
std::string expandedUpcE(char numberSystem, std::string_view x) {
    switch (x[5]) {
        case '0':
        case '1':
        case '2': return {numberSystem, x[0], x[1], x[5], '0', '0', '0', '0', x[2], x[3], x[4]};
        case '3': return {numberSystem, x[0], x[1], x[2], '0', '0', '0', '0', '0', x[3], x[4]};
        case '4': return {numberSystem, x[0], x[1], x[2], x[3], '0', '0', '0', '0', '0', x[4]};
        default: return {numberSystem, x[0], x[1], x[2], x[3], x[4], '0', '0', '0', '0', x[5]};
    }
}

}  // namespace kelm::linear
