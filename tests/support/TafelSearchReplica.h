#pragma once

namespace ovalis::test {

/// The automatic Tafel search in Python, written from its rules alone, for the tests and the
/// benchmark to compare against. `tafel_search(E, I, n, T, W, K, M, a1_count)` takes lists of
/// floats used from index 1 and returns a dict: 'refusal' (0 none, 1 zero current, 2 too short,
/// 3 minimum at an edge), 'A', 'G', 'Z' and, when a pair was found, 'ranges' (a1, b1, a2, b2)
/// and 'lines' (s1, i1, R1, s2, i2, R2, lg of the crossing current, crossing potential, R1·R2).
/// `a1_count` limits the search to its first first-line starts, as a stop would. The line fits
/// add in the same order as ours so the choice among near-equal pairs is the same; the pairs of
/// each first line are scanned with numpy, one operation at a time.
inline const char *TafelSearchReplicaPy = R"py(
import math
import numpy as np

def line_fit(x, y, first, count):
    last = first + count - 1
    sx = sy = sxy = sxx = n = 0.0
    for i in range(first, last + 1):
        a = x[i]
        b = y[i]
        sx += a
        sy += b
        sxy += a * b
        sxx += a * a
        n += 1.0
    d = sx * sx - n * sxx
    if d == 0.0:
        slope = intercept = 99999999.0
    else:
        slope = (sx * sy - n * sxy) / d
        intercept = (sx * sxy - sxx * sy) / d
    ss = syy = s = m = 0.0
    for i in range(first, last + 1):
        r = y[i] - (slope * x[i] + intercept)
        ss += r * r
        syy += y[i] * y[i]
        s += y[i]
        m += 1.0
    c = s * s / m if m > 0.0 else 0.0
    r2 = 0.0 if (syy - c) == 0.0 else 1.0 - ss / (syy - c)
    return slope, intercept, r2

def tafel_search(E, I, n, T, W, K, M, a1_count=None):
    T = 0.2 if not T >= 0.2 else min(T, 20.0)
    W = 10.0 if not W >= 10.0 else min(W, 700.0)
    K = min(max(K, 2), 50)
    M = min(max(M, 2), 100)
    S = 0.0
    for j in range(1, n + 1):
        S += abs(I[j])
    if not S > 0.0:
        return {'refusal': 1}
    if n <= M + K + 2:
        return {'refusal': 2}
    imin = 999999.0
    G = 0
    for j in range(1, n + 1):
        if abs(I[j]) < imin:
            imin = abs(I[j])
            G = j
    if imin == 0.0:
        imin = 1e-12
    emin = E[G]
    A = 1
    for j in range(1, G + 1):
        if abs(E[j] - emin) >= W / 1000.0:
            A = j
    Z = n
    for j in range(n, G - 1, -1):
        if abs(E[j] - emin) >= W / 1000.0:
            Z = j
    res = {'refusal': 0, 'A': A, 'G': G, 'Z': Z}
    if G < K + M or G > Z - K - M:
        res['refusal'] = 3
        return res
    X = [0.0] * (Z + 1)
    for j in range(A, Z + 1):
        X[j] = math.log10(I[j]) if I[j] > 0 else (math.log10(-I[j]) if I[j] < 0 else 0.0)
    lgmin = math.log10(imin)
    tol = T / 1000.0
    pairs = []
    fits = []
    for a2 in range(G + K, Z - M + 1):
        for b2 in range(a2 + M, Z + 1):
            pairs.append((a2, b2))
            fits.append(line_fit(X, E, a2, b2 - a2 + 1))
    if not pairs:
        return res
    s2 = np.array([f[0] for f in fits])
    i2 = np.array([f[1] for f in fits])
    r2 = np.array([f[2] for f in fits])
    best = 0.0
    last_a1 = G - K - M if a1_count is None else min(G - K - M, A + a1_count - 1)
    for a1 in range(A, last_a1 + 1):
        for b1 in range(a1 + M, G - K + 1):
            s1, i1, r1 = line_fit(X, E, a1, b1 - a1 + 1)
            with np.errstate(all='ignore'):
                den = s1 - s2
                x = (i2 - i1) / den
                e = s1 * x + i1
                prod = r1 * r2
                ok = (den != 0.0) & (np.abs(e - emin) < tol) & (lgmin < x) & (prod > best)
            if ok.any():
                k = int(np.argmax(np.where(ok, prod, -np.inf)))
                best = float(prod[k])
                res['ranges'] = (a1, b1) + pairs[k]
                res['lines'] = (s1, i1, r1, float(s2[k]), float(i2[k]), float(r2[k]),
                                float(x[k]), float(e[k]), best)
    return res
)py";

} // namespace ovalis::test
