#include "core/common/Cp1251.h"

#include <benchmark/benchmark.h>
#include <string>

// Data files are written as cp1251 text: conversion must keep pace with writing a few MB.
static void BM_Utf8ToCp1251(benchmark::State &state)
{
    std::string line = "CY  1,2345E-3  -4,5678E-6  12,5 Циклическая развертка\r\n";
    std::string text;
    for (int i = 0; i < 10000; ++i)
        text += line;
    for (auto _ : state)
        benchmark::DoNotOptimize(ovalis::common::utf8ToCp1251(text));
    state.SetBytesProcessed(
            static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

BENCHMARK(BM_Utf8ToCp1251);
