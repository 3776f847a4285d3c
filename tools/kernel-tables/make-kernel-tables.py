#!/usr/bin/env python3
"""Writes processor/GlueKernelTables.h: the glue kernel's tables of logarithms and powers of two,
each entry the double nearest to the exact value (computed with 60 significant digits).

    tools/kernel-tables/make-kernel-tables.py > processor/GlueKernelTables.h
"""
from decimal import Decimal, getcontext

getcontext().prec = 60
LOG_ENTRIES = 32    # subintervals of [1, 2) for the logarithm
EXP_ENTRIES = 32    # steps of 2^(1/32) for the exponential


def hex_of(value):
    return float(value).hex()


def split(value):
    """The nearest double to value, and the nearest double to what it leaves."""
    high = float(value)
    return high, float(value - Decimal(high))


def rows(values, per_line=2):
    text = [", ".join(values[i:i + per_line]) for i in range(0, len(values), per_line)]
    return ",\n    ".join(text)


log_centres = [Decimal(1) + (Decimal(i) + Decimal("0.5")) / LOG_ENTRIES for i in range(LOG_ENTRIES)]
# ln c as a multiple of 2^-31, the grid of the high part of ln 2 the kernel uses (so that adding
# a whole number times that part is exact), and the double nearest to the rest.
LN2_HIGH_GRID = Decimal(2) ** -31
log_highs = [(c.ln() / LN2_HIGH_GRID).to_integral_value() * LN2_HIGH_GRID for c in log_centres]
log_values = [hex_of(high) for high in log_highs]
log_lows = [hex_of(c.ln() - high) for c, high in zip(log_centres, log_highs)]
inverse_values = [hex_of(1 / c) for c in log_centres]
exp_parts = [split(Decimal(2) ** (Decimal(j) / EXP_ENTRIES)) for j in range(EXP_ENTRIES)]

print(f"""#pragma once

// Tables of the glue kernel's logarithm and exponential (see GlueKernelImpl.h), written by
// tools/kernel-tables/make-kernel-tables.py: each entry is the double nearest to the exact value.
// Included only by GlueKernelImpl.h, inside its unnamed namespace.

constexpr int logTableSize = {LOG_ENTRIES};
constexpr int expTableSize = {EXP_ENTRIES};

// ln c for the centres c = 1 + (i + 1/2) / {LOG_ENTRIES} of the {LOG_ENTRIES} equal parts of [1, 2), as a
// multiple of 2^-31 (so that adding it to a whole number times ln2Hi is exact) and the double
// nearest to the rest.
alignas (64) constexpr double logOfCentreHigh[logTableSize] = {{
    {rows(log_values)}
}};
alignas (64) constexpr double logOfCentreLow[logTableSize] = {{
    {rows(log_lows)}
}};

// 1 / c for the same centres.
alignas (64) constexpr double inverseOfCentre[logTableSize] = {{
    {rows(inverse_values)}
}};

// 2^(j / {EXP_ENTRIES}) as the sum of a double and the double nearest to the rest.
alignas (64) constexpr double twoToTheHigh[expTableSize] = {{
    {rows([hex_of(high) for high, _ in exp_parts])}
}};
alignas (64) constexpr double twoToTheLow[expTableSize] = {{
    {rows([hex_of(low) for _, low in exp_parts])}
}};""")
