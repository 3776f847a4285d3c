/*
 * Supplies the constants for computing ln and exp by table lookup plus a small correction. For the
 * logarithm, x in [1, 2) falls into one of 32 parts with centre c, and ln x = ln c + ln(x / c),
 * where x / c differs from 1 by at most 1/65. For the exponential, a whole number of 32nds gives
 * the power of two 2^(j / 32). The three logarithm tables share one index. Each High/Low pair
 * stands for a single number, so both halves must be read at the same index.
 */
#pragma once

// Tables of the glue kernel's logarithm and exponential (see GlueKernelImpl.h), written by
// tools/kernel-tables/make-kernel-tables.py: each entry is the double nearest to the exact value.
// Included only by GlueKernelImpl.h, inside its unnamed namespace.

constexpr int logTableSize = 32;
// Being a power of two, 32 lets a whole number k of 32nds split into k = 32 * e + j with j in
// 0..31, so 2^(k / 32) = 2^e * 2^(j / 32). For k = 80 that is e = 2, j = 16 and 4 * 1.41421 =
// 5.65685; for k = -1 it is e = -1, j = 31.
constexpr int expTableSize = 32;

// ln c for the centres c = 1 + (i + 1/2) / 32 of the 32 equal parts of [1, 2), as a
// multiple of 2^-31 (so that adding it to a whole number times ln2Hi is exact) and the double
// nearest to the rest.
alignas (64) constexpr double logOfCentreHigh[logTableSize] = {
    0x1.fc0a8b0000000p-7, 0x1.77458f8000000p-5,
    0x1.341d796000000p-4, 0x1.a926d3a000000p-4,
    0x1.0d77e7d000000p-3, 0x1.44d2b6d000000p-3,
    0x1.7ab8902000000p-3, 0x1.af3c94f000000p-3,
    0x1.e27076e000000p-3, 0x1.0a324e2800000p-2,
    0x1.22941fc000000p-2, 0x1.3a64c55800000p-2,
    0x1.51aad87000000p-2, 0x1.686c81e800000p-2,
    0x1.7eaf83b800000p-2, 0x1.947941c000000p-2,
    0x1.a9cec9a800000p-2, 0x1.beb4d9d800000p-2,
    0x1.d32fe7e000000p-2, 0x1.e744262000000p-2,
    0x1.faf588f800000p-2, 0x1.0723e5c000000p-1,
    0x1.109f39e400000p-1, 0x1.19ee6b4800000p-1,
    0x1.23130d7c00000p-1, 0x1.2c0e9ed400000p-1,
    0x1.34e289d800000p-1, 0x1.3d9026a800000p-1,
    0x1.4618bc2000000p-1, 0x1.4e7d811c00000p-1,
    0x1.56bf9d5c00000p-1, 0x1.5ee02a9400000p-1
};
// What rounding to a multiple of 2^-31 took off the high part, so no entry exceeds 2^-32 in size.
// For x = 1.5 the index is 16 and c = 1.515625: the high part is about 0.41583 and this table adds
// the digits below it.
alignas (64) constexpr double logOfCentreLow[logTableSize] = {
    0x1.f807c79f3db4fp-36, -0x1.cd2303b9cb0d6p-33,
    0x1.bd1d092998376p-36, 0x1.2b558d942f48bp-34,
    -0x1.7b8d34cb44743p-34, -0x1.a4170cc161358p-34,
    0x1.0d9091be36b2dp-35, -0x1.fd00349cc67fap-33,
    0x1.57972f4f54400p-34, -0x1.8de39411810c0p-35,
    -0x1.8434d2edebd61p-33, -0x1.6ba1638d0ca33p-34,
    0x1.6fc1684e49eb0p-33, 0x1.b14aec442be10p-34,
    0x1.57e1b259d2f3ep-37, 0x1.08b7d5d266e8ap-33,
    0x1.a08498d484ff5p-34, 0x1.38dbdfbc30e9cp-33,
    0x1.d7aac3bd9197dp-39, -0x1.4bc3c0e412e48p-33,
    -0x1.c33849941306cp-36, 0x1.cdf404e579639p-33,
    -0x1.2b369021c1365p-33, -0x1.8369133a34229p-33,
    -0x1.40bd7d21c978ep-37, 0x1.23a2ee5ea70c7p-35,
    0x1.ce1d316eb92d9p-33, -0x1.d520ab7f7b386p-34,
    0x1.c5ec27d0b7b38p-33, -0x1.1489ec69ecf53p-34,
    -0x1.818cd7dc73bd2p-34, -0x1.be98a8f29f6a0p-33
};

// 1 / c for the same centres.
alignas (64) constexpr double inverseOfCentre[logTableSize] = {
    0x1.f81f81f81f820p-1, 0x1.e9131abf0b767p-1,
    0x1.dae6076b981dbp-1, 0x1.cd85689039b0bp-1,
    0x1.c0e070381c0e0p-1, 0x1.b4e81b4e81b4fp-1,
    0x1.a98ef606a63bep-1, 0x1.9ec8e951033d9p-1,
    0x1.948b0fcd6e9e0p-1, 0x1.8acb90f6bf3aap-1,
    0x1.8181818181818p-1, 0x1.78a4c8178a4c8p-1,
    0x1.702e05c0b8170p-1, 0x1.6816816816817p-1,
    0x1.6058160581606p-1, 0x1.58ed2308158edp-1,
    0x1.51d07eae2f815p-1, 0x1.4afd6a052bf5bp-1,
    0x1.446f86562d9fbp-1, 0x1.3e22cbce4a902p-1,
    0x1.3813813813814p-1, 0x1.323e34a2b10bfp-1,
    0x1.2c9fb4d812ca0p-1, 0x1.27350b8812735p-1,
    0x1.21fb78121fb78p-1, 0x1.1cf06ada2811dp-1,
    0x1.1811811811812p-1, 0x1.135c81135c811p-1,
    0x1.0ecf56be69c90p-1, 0x1.0a6810a6810a7p-1,
    0x1.0624dd2f1a9fcp-1, 0x1.0204081020408p-1
};

// 2^(j / 32) as the sum of a double and the double nearest to the rest.
alignas (64) constexpr double twoToTheHigh[expTableSize] = {
    0x1.0000000000000p+0, 0x1.059b0d3158574p+0,
    0x1.0b5586cf9890fp+0, 0x1.11301d0125b51p+0,
    0x1.172b83c7d517bp+0, 0x1.1d4873168b9aap+0,
    0x1.2387a6e756238p+0, 0x1.29e9df51fdee1p+0,
    0x1.306fe0a31b715p+0, 0x1.371a7373aa9cbp+0,
    0x1.3dea64c123422p+0, 0x1.44e086061892dp+0,
    0x1.4bfdad5362a27p+0, 0x1.5342b569d4f82p+0,
    0x1.5ab07dd485429p+0, 0x1.6247eb03a5585p+0,
    0x1.6a09e667f3bcdp+0, 0x1.71f75e8ec5f74p+0,
    0x1.7a11473eb0187p+0, 0x1.82589994cce13p+0,
    0x1.8ace5422aa0dbp+0, 0x1.93737b0cdc5e5p+0,
    0x1.9c49182a3f090p+0, 0x1.a5503b23e255dp+0,
    0x1.ae89f995ad3adp+0, 0x1.b7f76f2fb5e47p+0,
    0x1.c199bdd85529cp+0, 0x1.cb720dcef9069p+0,
    0x1.d5818dcfba487p+0, 0x1.dfc97337b9b5fp+0,
    0x1.ea4afa2a490dap+0, 0x1.f50765b6e4540p+0
};
// Each entry is at most half a unit in the last place of its high part, so adding the two directly
// just gives the high part back. The low part counts when it joins a small correction term first,
// and it needs the same power-of-two scaling as the high part. Entry 0 is zero because 2^0 is
// exact.
alignas (64) constexpr double twoToTheLow[expTableSize] = {
    0x0.0p+0, 0x1.d73e2a475b465p-55,
    0x1.8a62e4adc610bp-54, -0x1.6c51039449b3ap-54,
    -0x1.19041b9d78a76p-55, 0x1.e016e00a2643cp-54,
    0x1.9b07eb6c70573p-54, 0x1.612e8afad1255p-55,
    0x1.6f46ad23182e4p-55, -0x1.63aeabf42eae2p-54,
    0x1.ada0911f09ebcp-55, 0x1.89b7a04ef80d0p-59,
    0x1.d4397afec42e2p-56, -0x1.07abe1db13cadp-55,
    0x1.6324c054647adp-54, -0x1.383c17e40b497p-54,
    -0x1.bdd3413b26456p-54, -0x1.16e4786887a99p-55,
    -0x1.41577ee04992fp-55, -0x1.d4c1dd41532d8p-54,
    0x1.6e9f156864b27p-54, -0x1.75fc781b57ebcp-57,
    0x1.c7c46b071f2bep-56, -0x1.d2f6edb8d41e1p-54,
    0x1.7a1cd345dcc81p-54, -0x1.5584f7e54ac3bp-56,
    0x1.11065895048ddp-55, 0x1.503cbd1e949dbp-56,
    0x1.2ed02d75b3707p-55, -0x1.1a5cd4f184b5cp-54,
    -0x1.e9c23179c2893p-54, 0x1.9d3e12dd8a18bp-54
};
