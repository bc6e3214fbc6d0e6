#include "engine/render/SoftBlit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace engine::render::soft {
namespace {

bool SameColor(SDL_Color a, SDL_Color b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

// The four corners a, b, c, d of the triangles (a, b, c) and (a, c, d) as a rectangle, or false.
bool ToQuad(const SDL_Vertex* v[4], const SoftPixels& tex, Quad& q) {
    float minX = v[0]->position.x, maxX = minX, minY = v[0]->position.y, maxY = minY;
    for (int i = 1; i < 4; ++i) {
        minX = std::min(minX, v[i]->position.x), maxX = std::max(maxX, v[i]->position.x);
        minY = std::min(minY, v[i]->position.y), maxY = std::max(maxY, v[i]->position.y);
    }
    // Each corner at one of the four rectangle corners, each corner taken once; uv bilinear in x and y.
    const SDL_Vertex* corner[4] = {};  // top-left, top-right, bottom-right, bottom-left
    for (int i = 0; i < 4; ++i) {
        const SDL_FPoint p = v[i]->position;
        const bool left = p.x == minX, right = p.x == maxX, top = p.y == minY, bottom = p.y == maxY;
        if ((!left && !right) || (!top && !bottom) || minX == maxX || minY == maxY) return false;
        const int k = top ? (left ? 0 : 1) : (left ? 3 : 2);
        if (corner[k]) return false;
        corner[k] = v[i];
        if (!SameColor(v[i]->color, v[0]->color)) return false;
    }
    const SDL_FPoint tl = corner[0]->tex_coord, tr = corner[1]->tex_coord, br = corner[2]->tex_coord, bl = corner[3]->tex_coord;
    if (tl.y != tr.y || bl.y != br.y || tl.x != bl.x || tr.x != br.x) return false;
    // The texel rectangle as the software renderer takes it: start and size truncated.
    const int u0 = int(tl.x * float(tex.w)), u1 = u0 + int(tr.x * float(tex.w) - float(u0));
    const int t0 = int(tl.y * float(tex.h)), t1 = t0 + int(bl.y * float(tex.h) - float(t0));
    if (std::min(u0, u1) < 0 || std::max(u0, u1) > tex.w || std::min(t0, t1) < 0 || std::max(t0, t1) > tex.h) return false;
    if (u0 == u1 || t0 == t1) return false;
    q = {minX, minY, maxX, maxY, u0, t0, u1 - u0, t1 - t0, v[0]->color, false};
    return true;
}

// Visits the quads of a command; false (stopping) when a triangle pair is no rectangle.
template <class F>
bool ForQuads(const DrawList& list, const DrawCommand& c, const SoftPixels& tex, F&& f) {
    if (c.indexCount == 0 || c.indexCount % 6 != 0) return false;
    const auto& verts = list.Vertices();
    const int* idx = list.Indices().data() + c.firstIndex;
    for (uint32_t i = 0; i < c.indexCount; i += 6) {
        const int* t = idx + i;
        // (a, b, c) and (a, c, d): the shared diagonal a-c.
        if (t[3] != t[0] || t[4] != t[2]) return false;
        const int ids[4] = {t[0], t[1], t[2], t[5]};
        const SDL_Vertex* v[4];
        for (int k = 0; k < 4; ++k) {
            if (ids[k] < 0 || uint32_t(ids[k]) >= c.vertexCount) return false;
            v[k] = &verts[c.firstVertex + uint32_t(ids[k])];
        }
        Quad q;
        if (!ToQuad(v, tex, q)) return false;
        if (!f(q)) return false;
    }
    return true;
}

// floor(x / 255) for each of the two 16-bit lanes (0x00ff00ff lanes, each at most 255 * 255).
inline uint32_t Div255Lanes(uint32_t x) { return ((x + 0x00010001u + ((x >> 8) & 0x00ff00ffu)) >> 8) & 0x00ff00ffu; }

// Source over destination, the source not premultiplied: d = s * a + d * (1 - a) per colour,
// alpha a + da * (1 - a), each product truncated as the software renderer does.
inline uint32_t BlendOver(uint32_t s, uint32_t d, uint32_t a) {
    const uint32_t na = 255 - a;
    const uint32_t rb = Div255Lanes((s & 0x00ff00ffu) * a) + Div255Lanes((d & 0x00ff00ffu) * na);
    const uint32_t ag = Div255Lanes((0x00ff0000u | ((s >> 8) & 0xffu)) * a) + Div255Lanes(((d >> 8) & 0x00ff00ffu) * na);
    return rb | ag << 8;
}

inline uint32_t Modulate(uint32_t s, uint32_t mr, uint32_t mg, uint32_t mb, uint32_t ma) {
    const uint32_t a = (s >> 24) * ma / 255, r = ((s >> 16) & 0xff) * mr / 255, g = ((s >> 8) & 0xff) * mg / 255, b = (s & 0xff) * mb / 255;
    return a << 24 | r << 16 | g << 8 | b;
}

inline uint32_t AddOver(uint32_t s, uint32_t d) {
    const uint32_t a = s >> 24;
    const uint32_t r = std::min(255u, ((s >> 16) & 0xff) * a / 255 + ((d >> 16) & 0xff));
    const uint32_t g = std::min(255u, ((s >> 8) & 0xff) * a / 255 + ((d >> 8) & 0xff));
    const uint32_t b = std::min(255u, (s & 0xff) * a / 255 + (d & 0xff));
    return (d & 0xff000000u) | r << 16 | g << 8 | b;
}

// Where the pixels of a stretch of src texels over dst pixels sample: pixel centres on texel
// centres, in 16.16 texels.
struct Stretch {
    int src;
    int64_t step, start;
    Stretch(int src_, int dst) : src(src_), step((int64_t(src_) << 16) / dst), start((step * 32768 + 0x8000) / 65536 - 32768) {}
    // The texel at or left of pixel i's centre, and the 7-bit weight of the next one (0 at and past either end).
    void Tap(int i, int& texel, int& weight) const {
        const int64_t fp = start + step * i;
        if (fp < 0) {
            texel = 0, weight = 0;
            return;
        }
        texel = int(fp >> 16);
        if (texel > src - 2) texel = src - 1, weight = 0;
        else weight = int((fp >> 9) & 127);
    }
};

inline void Fill(uint32_t* out, int n, uint32_t v) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i x = _mm_set1_epi32(int(v));
    for (; i + 4 <= n; i += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), x);
#endif
    for (; i < n; ++i) out[i] = v;
}

// The filtered texel between four (top left, top right, bottom left, bottom right) with 7-bit
// weights: vertical first, then horizontal, rounded down once at the end.
inline uint32_t Bilinear(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t fx, uint32_t fy) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t left = ((a >> shift) & 0xff) * (128 - fy) + ((c >> shift) & 0xff) * fy;
        const uint32_t right = ((b >> shift) & 0xff) * (128 - fy) + ((d >> shift) & 0xff) * fy;
        out |= ((left * (128 - fx) + right * fx) >> 14) << shift;
    }
    return out;
}

// The filtered texel between texels x0, x0 + 1 (weight fx) of rows r0 and r1 (weight fy). A texel
// read with weight 0 may be one past the row (the copy has room for it).
inline uint32_t FilterOne(const uint32_t* r0, const uint32_t* r1, int x0, int fx, int fy) {
#if defined(__SSE2__)
    const __m128i z = _mm_setzero_si128();
    const __m128i top = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(r0 + x0)), z);
    const __m128i bottom = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(r1 + x0)), z);
    // lanes: left b g r a, right b g r a, each weighted by the rows (times 128)
    const __m128i v = _mm_add_epi16(_mm_mullo_epi16(top, _mm_set1_epi16(short(128 - fy))), _mm_mullo_epi16(bottom, _mm_set1_epi16(short(fy))));
    const short f = short(fx), g = short(128 - fx);
    // pairs (left, right) per channel, weighted and summed in 32 bits
    const __m128i pairs = _mm_unpacklo_epi16(v, _mm_srli_si128(v, 8));
    const __m128i px = _mm_srli_epi32(_mm_madd_epi16(pairs, _mm_setr_epi16(g, f, g, f, g, f, g, f)), 14);
    return uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(px, px), z)));
#else
    return Bilinear(r0[x0], r0[x0 + 1], r1[x0], r1[x0 + 1], uint32_t(fx), uint32_t(fy));
#endif
}

inline uint32_t One(uint32_t s, uint32_t d, BlendMode b) {
    if (b == BlendMode::None) return s;
    if (b == BlendMode::Additive) return s >> 24 ? AddOver(s, d) : d;
    const uint32_t a = s >> 24;
    return a == 255 ? s : a ? BlendOver(s, d, a) : d;
}

#if defined(__SSE2__)
// floor(x / 255) in each 16-bit lane (x at most 255 * 255).
inline __m128i Div255(__m128i x) { return _mm_srli_epi16(_mm_mulhi_epu16(x, _mm_set1_epi16(short(0x8081))), 7); }

// Four pixels modulated by m (16-bit lanes b, g, r, a of one pixel, repeated).
inline __m128i Modulate4(__m128i s, __m128i m) {
    const __m128i z = _mm_setzero_si128();
    const __m128i lo = Div255(_mm_mullo_epi16(_mm_unpacklo_epi8(s, z), m));
    const __m128i hi = Div255(_mm_mullo_epi16(_mm_unpackhi_epi8(s, z), m));
    return _mm_packus_epi16(lo, hi);
}

// BlendOver for four pixels at once.
inline __m128i Over4(__m128i s, __m128i d) {
    const __m128i z = _mm_setzero_si128();
    __m128i a = _mm_srli_epi32(s, 24);
    a = _mm_or_si128(a, _mm_slli_epi32(a, 16));  // a in both 16-bit halves of each pixel
    const __m128i alo = _mm_unpacklo_epi32(a, a), ahi = _mm_unpackhi_epi32(a, a);
    const __m128i full = _mm_set1_epi16(255);
    const __m128i s1 = _mm_or_si128(s, _mm_set1_epi32(int(0xff000000u)));  // alpha: a + da * (1 - a)
    const __m128i lo = _mm_add_epi16(Div255(_mm_mullo_epi16(_mm_unpacklo_epi8(s1, z), alo)),
                                     Div255(_mm_mullo_epi16(_mm_unpacklo_epi8(d, z), _mm_sub_epi16(full, alo))));
    const __m128i hi = _mm_add_epi16(Div255(_mm_mullo_epi16(_mm_unpackhi_epi8(s1, z), ahi)),
                                     Div255(_mm_mullo_epi16(_mm_unpackhi_epi8(d, z), _mm_sub_epi16(full, ahi))));
    return _mm_packus_epi16(lo, hi);
}
#endif

#if defined(__x86_64__) || defined(__i386__)
#define ROVER_SOFT_AVX2 1
// The same for eight pixels at a time, on processors that have AVX2 (chosen at run time).
__attribute__((target("avx2"))) inline __m256i Div255x8(__m256i x) {
    return _mm256_srli_epi16(_mm256_mulhi_epu16(x, _mm256_set1_epi16(short(0x8081))), 7);
}

template <bool Mod>
__attribute__((target("avx2"))) inline void Eight(__m256i s, __m256i* d, __m256i mod) {
    const __m256i z = _mm256_setzero_si256();
    const __m256i alphaBits = _mm256_set1_epi32(int(0xff000000u));
    if constexpr (Mod) {
        const __m256i lo = Div255x8(_mm256_mullo_epi16(_mm256_unpacklo_epi8(s, z), mod));
        const __m256i hi = Div255x8(_mm256_mullo_epi16(_mm256_unpackhi_epi8(s, z), mod));
        s = _mm256_packus_epi16(lo, hi);
    }
    const __m256i alpha = _mm256_and_si256(s, alphaBits);
    if (uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi32(alpha, alphaBits))) == 0xffffffffu) {
        _mm256_storeu_si256(d, s);
        return;
    }
    if (uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi32(alpha, z))) == 0xffffffffu) return;
    const __m256i full = _mm256_set1_epi16(255);
    const __m256i dv = _mm256_loadu_si256(d);
    __m256i a = _mm256_srli_epi32(s, 24);
    a = _mm256_or_si256(a, _mm256_slli_epi32(a, 16));
    const __m256i alo = _mm256_unpacklo_epi32(a, a), ahi = _mm256_unpackhi_epi32(a, a);
    const __m256i s1 = _mm256_or_si256(s, alphaBits);
    const __m256i lo = _mm256_add_epi16(Div255x8(_mm256_mullo_epi16(_mm256_unpacklo_epi8(s1, z), alo)),
                                        Div255x8(_mm256_mullo_epi16(_mm256_unpacklo_epi8(dv, z), _mm256_sub_epi16(full, alo))));
    const __m256i hi = _mm256_add_epi16(Div255x8(_mm256_mullo_epi16(_mm256_unpackhi_epi8(s1, z), ahi)),
                                        Div255x8(_mm256_mullo_epi16(_mm256_unpackhi_epi8(dv, z), _mm256_sub_epi16(full, ahi))));
    _mm256_storeu_si256(d, _mm256_packus_epi16(lo, hi));
}

template <bool Mod>
__attribute__((target("avx2"))) void RowAlphaAvx2(uint32_t* dst, const uint32_t* src, const int* xs, int n, SDL_Color m) {
    const __m256i mod = _mm256_setr_epi16(m.b, m.g, m.r, m.a, m.b, m.g, m.r, m.a, m.b, m.g, m.r, m.a, m.b, m.g, m.r, m.a);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i s = xs ? _mm256_i32gather_epi32(reinterpret_cast<const int*>(src), _mm256_loadu_si256(reinterpret_cast<const __m256i*>(xs + i)), 4)
                             : _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
        Eight<Mod>(s, reinterpret_cast<__m256i*>(dst + i), mod);
    }
    if (i < n) {  // the last one to seven pixels through a buffer of eight
        alignas(32) uint32_t sb[8] = {}, db[8] = {};
        const int k = n - i;
        for (int j = 0; j < k; ++j) sb[j] = xs ? src[xs[i + j]] : src[i + j], db[j] = dst[i + j];
        Eight<Mod>(_mm256_load_si256(reinterpret_cast<const __m256i*>(sb)), reinterpret_cast<__m256i*>(db), mod);
        std::memcpy(dst + i, db, size_t(k) * 4);
    }
}

const bool g_avx2 = __builtin_cpu_supports("avx2");
#endif

// Each colour lane of d (alpha too) times k / 255, truncated.
inline uint32_t ScaleLanes(uint32_t d, uint32_t k) {
    return Div255Lanes((d & 0x00ff00ffu) * k) | Div255Lanes(((d >> 8) & 0x00ff00ffu) * k) << 8;
}

#if defined(ROVER_SOFT_AVX2)
__attribute__((target("avx2"))) void OverColorAvx2(uint32_t* dst, int n, uint32_t share, uint32_t keep) {
    const __m256i z = _mm256_setzero_si256(), k = _mm256_set1_epi16(short(keep)), add = _mm256_set1_epi32(int(share));
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        auto* p = reinterpret_cast<__m256i*>(dst + i);
        const __m256i d = _mm256_loadu_si256(p);
        const __m256i lo = Div255x8(_mm256_mullo_epi16(_mm256_unpacklo_epi8(d, z), k));
        const __m256i hi = Div255x8(_mm256_mullo_epi16(_mm256_unpackhi_epi8(d, z), k));
        _mm256_storeu_si256(p, _mm256_add_epi8(_mm256_packus_epi16(lo, hi), add));
    }
    for (; i < n; ++i) dst[i] = share + ScaleLanes(dst[i], keep);
}
#endif

// One colour (ARGB, not premultiplied, its alpha neither 0 nor 255) blended over n pixels, giving
// what BlendOver gives pixel by pixel: the colour's share is the same for all of them, so only the
// target's part is worked out per pixel. The two parts of a lane never add up past 255.
void OverColor(uint32_t* dst, int n, uint32_t s) {
    const uint32_t a = s >> 24, keep = 255 - a;
    const uint32_t share = Div255Lanes((s & 0x00ff00ffu) * a) | Div255Lanes((0x00ff0000u | ((s >> 8) & 0xffu)) * a) << 8;
#if defined(ROVER_SOFT_AVX2)
    if (g_avx2) {
        OverColorAvx2(dst, n, share, keep);
        return;
    }
#endif
    int i = 0;
#if defined(__SSE2__)
    const __m128i z = _mm_setzero_si128(), k = _mm_set1_epi16(short(keep)), add = _mm_set1_epi32(int(share));
    for (; i + 4 <= n; i += 4) {
        auto* p = reinterpret_cast<__m128i*>(dst + i);
        const __m128i d = _mm_loadu_si128(p);
        const __m128i lo = Div255(_mm_mullo_epi16(_mm_unpacklo_epi8(d, z), k));
        const __m128i hi = Div255(_mm_mullo_epi16(_mm_unpackhi_epi8(d, z), k));
        _mm_storeu_si128(p, _mm_add_epi8(_mm_packus_epi16(lo, hi), add));
    }
#endif
    for (; i < n; ++i) dst[i] = share + ScaleLanes(dst[i], keep);
}

// One row: n target pixels from src (xs: the texel of each pixel; nullptr: consecutive texels).
template <BlendMode B, bool Mod>
void Row(uint32_t* dst, const uint32_t* src, const int* xs, int n, SDL_Color m) {
    int i = 0;
#if defined(ROVER_SOFT_AVX2)
    if constexpr (B == BlendMode::Alpha) {
        if (g_avx2) {
            RowAlphaAvx2<Mod>(dst, src, xs, n, m);
            return;
        }
    }
#endif
#if defined(__SSE2__)
    if constexpr (B == BlendMode::Alpha || B == BlendMode::None) {
        const __m128i mod = _mm_setr_epi16(m.b, m.g, m.r, m.a, m.b, m.g, m.r, m.a);
        const __m128i alphaBits = _mm_set1_epi32(int(0xff000000u));
        auto four = [&](const uint32_t* s4, uint32_t* d4) {
            __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s4));
            if constexpr (Mod) s = Modulate4(s, mod);
            auto* d = reinterpret_cast<__m128i*>(d4);
            if constexpr (B == BlendMode::None) {
                _mm_storeu_si128(d, s);
            } else {
                const __m128i alpha = _mm_and_si128(s, alphaBits);
                if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, alphaBits)) == 0xffff) _mm_storeu_si128(d, s);
                else if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, _mm_setzero_si128())) != 0xffff) _mm_storeu_si128(d, Over4(s, _mm_loadu_si128(d)));
            }
        };
        alignas(16) uint32_t sb[4], db[4];
        for (; i + 4 <= n; i += 4) {
            if (xs) {
                sb[0] = src[xs[i]], sb[1] = src[xs[i + 1]], sb[2] = src[xs[i + 2]], sb[3] = src[xs[i + 3]];
                four(sb, dst + i);
            } else {
                four(src + i, dst + i);
            }
        }
        if (i < n) {  // the last one to three pixels through a buffer of four
            const int k = n - i;
            for (int j = 0; j < 4; ++j) sb[j] = j < k ? (xs ? src[xs[i + j]] : src[i + j]) : 0, db[j] = j < k ? dst[i + j] : 0;
            four(sb, db);
            std::memcpy(dst + i, db, size_t(k) * 4);
        }
        return;
    }
#endif
    for (; i < n; ++i) {
        uint32_t s = xs ? src[xs[i]] : src[i];
        if constexpr (Mod) s = Modulate(s, m.r, m.g, m.b, m.a);
        dst[i] = One(s, dst[i], B);
    }
}

template <BlendMode B, bool Mod>
void BlitQuad(SDL_Surface* dst, const SDL_Rect& clip, const SoftPixels& tex, const Quad& q) {
    // The target rectangle as the software renderer rounds it: position and size truncated.
    const int dx = int(q.x0), dy = int(q.y0), dw = int(q.x1 - q.x0), dh = int(q.y1 - q.y0);
    if (dw <= 0 || dh <= 0) return;
    const int cx0 = std::max(dx, clip.x), cy0 = std::max(dy, clip.y);
    const int cx1 = std::min(dx + dw, clip.x + clip.w), cy1 = std::min(dy + dh, clip.y + clip.h);
    if (cx0 >= cx1 || cy0 >= cy1) return;
    const bool flipX = q.sw < 0, flipY = q.sh < 0;
    const int sw = std::abs(q.sw), sh = std::abs(q.sh);
    const int sx = flipX ? q.sx + q.sw : q.sx, sy = flipY ? q.sy + q.sh : q.sy;
    // Nearest texel at each pixel centre, stepped in 16.16 as the software renderer does.
    const uint64_t incX = (uint64_t(sw) << 16) / uint64_t(dw), incY = (uint64_t(sh) << 16) / uint64_t(dh);
    const int n = cx1 - cx0;
    const uint64_t halfX = incX / 2, halfY = incY / 2;
    const bool unscaled = sw == dw && !flipX;
    auto* base = static_cast<uint8_t*>(dst->pixels);
    if (q.linear && (sw != dw || sh != dh)) {
        // Scaled with filtering, as the software renderer stretches: pixel centres mapped onto texel
        // centres, texels past either end clamped, 7-bit weights; then blended as drawn 1:1.
        thread_local std::vector<uint32_t> row;
        thread_local std::vector<int> ix, fx, runEnd;
        row.resize(size_t(n)), ix.resize(size_t(n)), fx.resize(size_t(n));
        const Stretch across(sw, dw), down(sh, dh);
        for (int i = 0; i < n; ++i) {
            int px = cx0 - dx + i;
            if (flipX) px = dw - 1 - px;
            int k, f;
            across.Tap(px, k, f);
            ix[size_t(i)] = sx + k, fx[size_t(i)] = f;
        }
        runEnd.resize(size_t(n));
        for (int i = n - 1; i >= 0; --i) runEnd[size_t(i)] = i + 1 < n && ix[size_t(i + 1)] == ix[size_t(i)] ? runEnd[size_t(i + 1)] : i + 1;
        for (int y = cy0; y < cy1; ++y) {
            int py = y - dy;
            if (flipY) py = dh - 1 - py;
            int k, fy;
            down.Tap(py, k, fy);
            const uint32_t* r0 = tex.argb.data() + size_t(sy + k) * size_t(tex.w);
            const uint32_t* r1 = fy ? r0 + tex.w : r0;  // fy is 0 on the last row
            uint32_t* drow = reinterpret_cast<uint32_t*>(base + size_t(y) * size_t(dst->pitch)) + cx0;
            // Filtered into row and blended run by run; a stretched texel column whose right neighbour
            // is the same gives one value whatever the weight: filled, and straight into the target
            // when it is opaque and drawn as it is.
            int pending = 0;  // row[pending, i) is filtered, not yet blended
            for (int i = 0; i < n;) {
                const int x0 = ix[size_t(i)], end = runEnd[size_t(i)];
                if (end - i >= 4 && r0[x0] == r0[x0 + 1] && r1[x0] == r1[x0 + 1]) {
                    const uint32_t v = FilterOne(r0, r1, x0, 0, fy);
                    const bool copy = !Mod && B != BlendMode::Additive && (B == BlendMode::None || v >> 24 == 255);
                    const bool clear = !Mod && B != BlendMode::None && v >> 24 == 0;
                    if (copy || clear) {
                        if (pending < i) Row<B, Mod>(drow + pending, row.data() + pending, nullptr, i - pending, q.color);
                        if (copy) Fill(drow + i, end - i, v);
                        pending = end;
                    } else {
                        Fill(row.data() + i, end - i, v);
                    }
                    i = end;
                } else {
                    for (; i < end; ++i) row[size_t(i)] = FilterOne(r0, r1, x0, fx[size_t(i)], fy);
                }
            }
            if (pending < n) Row<B, Mod>(drow + pending, row.data() + pending, nullptr, n - pending, q.color);
        }
        return;
    }
    thread_local std::vector<int> xs;
    if (!unscaled) {
        xs.resize(size_t(n));
        for (int i = 0; i < n; ++i) {
            int k = int((halfX + uint64_t(cx0 - dx + i) * incX) >> 16);
            k = std::min(k, sw - 1);
            xs[size_t(i)] = flipX ? sx + sw - 1 - k : sx + k;
        }
    }
    for (int y = cy0; y < cy1; ++y) {
        int k = sh == dh ? y - dy : int((halfY + uint64_t(y - dy) * incY) >> 16);
        k = std::min(k, sh - 1);
        const int ty = flipY ? sy + sh - 1 - k : sy + k;
        const uint32_t* srow = tex.argb.data() + size_t(ty) * size_t(tex.w);
        uint32_t* drow = reinterpret_cast<uint32_t*>(base + size_t(y) * size_t(dst->pitch)) + cx0;
        if (unscaled) Row<B, Mod>(drow, srow + sx + (cx0 - dx), nullptr, n, q.color);
        else Row<B, Mod>(drow, srow, xs.data(), n, q.color);
    }
}

// The filtered texels of a stretched quad, dw by dh, as BlitQuad's filtered path samples them.
void FilterStretch(const SoftPixels& tex, const Quad& q, int dw, int dh, uint32_t* out) {
    const bool flipX = q.sw < 0, flipY = q.sh < 0;
    const int sw = std::abs(q.sw), sh = std::abs(q.sh);
    const int sx = flipX ? q.sx + q.sw : q.sx, sy = flipY ? q.sy + q.sh : q.sy;
    const Stretch across(sw, dw), down(sh, dh);
    thread_local std::vector<int> ix, fx;
    ix.resize(size_t(dw)), fx.resize(size_t(dw));
    for (int i = 0; i < dw; ++i) {
        int k, f;
        across.Tap(flipX ? dw - 1 - i : i, k, f);
        ix[size_t(i)] = sx + k, fx[size_t(i)] = f;
    }
    for (int y = 0; y < dh; ++y) {
        int k, fy;
        down.Tap(flipY ? dh - 1 - y : y, k, fy);
        const uint32_t* r0 = tex.argb.data() + size_t(sy + k) * size_t(tex.w);
        const uint32_t* r1 = fy ? r0 + tex.w : r0;
        uint32_t* row = out + size_t(y) * size_t(dw);
        for (int i = 0; i < dw; ++i) row[i] = FilterOne(r0, r1, ix[size_t(i)], fx[size_t(i)], fy);
    }
}

// A quad whose filtered stretch is at hand (dw by dh pixels), blended as drawn 1:1: the pixels
// BlitQuad's filtered path gives.
template <BlendMode B, bool Mod>
void BlitStretched(SDL_Surface* dst, const SDL_Rect& clip, const uint32_t* pixels, const Quad& q) {
    const int dx = int(q.x0), dy = int(q.y0), dw = int(q.x1 - q.x0), dh = int(q.y1 - q.y0);
    const int cx0 = std::max(dx, clip.x), cy0 = std::max(dy, clip.y);
    const int cx1 = std::min(dx + dw, clip.x + clip.w), cy1 = std::min(dy + dh, clip.y + clip.h);
    if (cx0 >= cx1 || cy0 >= cy1) return;
    auto* base = static_cast<uint8_t*>(dst->pixels);
    for (int y = cy0; y < cy1; ++y)
        Row<B, Mod>(reinterpret_cast<uint32_t*>(base + size_t(y) * size_t(dst->pitch)) + cx0,
                    pixels + size_t(y - dy) * size_t(dw) + size_t(cx0 - dx), nullptr, cx1 - cx0, q.color);
}

template <BlendMode B>
void BlitStretchedMode(SDL_Surface* dst, const SDL_Rect& clip, const uint32_t* pixels, const Quad& q) {
    const SDL_Color c = q.color;
    if (c.r == 255 && c.g == 255 && c.b == 255 && c.a == 255) BlitStretched<B, false>(dst, clip, pixels, q);
    else BlitStretched<B, true>(dst, clip, pixels, q);
}

void BlitStretchedAny(SDL_Surface* dst, const SDL_Rect& clip, const uint32_t* pixels, const Quad& q, BlendMode blend) {
    switch (blend) {
        case BlendMode::None: BlitStretchedMode<BlendMode::None>(dst, clip, pixels, q); break;
        case BlendMode::Additive: BlitStretchedMode<BlendMode::Additive>(dst, clip, pixels, q); break;
        default: BlitStretchedMode<BlendMode::Alpha>(dst, clip, pixels, q); break;
    }
}

template <BlendMode B>
void BlitQuadMode(SDL_Surface* dst, const SDL_Rect& clip, const SoftPixels& tex, const Quad& q) {
    const SDL_Color c = q.color;
    if (c.r == 255 && c.g == 255 && c.b == 255 && c.a == 255) BlitQuad<B, false>(dst, clip, tex, q);
    else BlitQuad<B, true>(dst, clip, tex, q);
}

// The pixels whose centres lie inside the triangle (left and top edges in, right and bottom out,
// so triangles sharing an edge never both take a pixel): each corner's colour interpolated, or with
// a texture the nearest texel at each pixel centre modulated by the corners' one colour.
template <BlendMode B>
void FillTriangle(SDL_Surface* dst, const SDL_Rect& clip, const Triangle& t, const SoftPixels* tex) {
    const double x0 = t.p[0].x, y0 = t.p[0].y, x1 = t.p[1].x, y1 = t.p[1].y, x2 = t.p[2].x, y2 = t.p[2].y;
    const double det = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0);
    if (det == 0 || !std::isfinite(det)) return;
    const double minY = std::min({y0, y1, y2}), maxY = std::max({y0, y1, y2});
    // Clamped before they become whole numbers: corners may lie far outside the target.
    const double top = clip.y, bottom = double(clip.y) + clip.h;
    const int ya = int(std::clamp(std::ceil(minY - 0.5), top, bottom)), yb = int(std::clamp(std::ceil(maxY - 0.5), top, bottom));
    if (ya >= yb) return;
    const bool uniform = tex || (SameColor(t.c[0], t.c[1]) && SameColor(t.c[0], t.c[2]));
    auto argb = [](SDL_Color c) { return uint32_t(c.a) << 24 | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b; };
    const uint32_t flat = argb(t.c[0]);
    const bool opaque = !tex && (B == BlendMode::None || (B == BlendMode::Alpha && t.c[0].a == 255 && t.c[1].a == 255 && t.c[2].a == 255));
    const bool opaqueFill = uniform && opaque;
    if (uniform && B != BlendMode::None && t.c[0].a == 0) return;
    // Each channel as a plane over the target: value = at + dx * x + dy * y.
    double at[4] = {}, ddx[4] = {}, ddy[4] = {};
    if (!uniform) {
        for (int k = 0; k < 4; ++k) {
            auto ch = [k](SDL_Color c) { return double(k == 0 ? c.b : k == 1 ? c.g : k == 2 ? c.r : c.a); };
            const double c0 = ch(t.c[0]), c1 = ch(t.c[1]), c2 = ch(t.c[2]);
            ddx[k] = ((c1 - c0) * (y2 - y0) - (c2 - c0) * (y1 - y0)) / det;
            ddy[k] = ((c2 - c0) * (x1 - x0) - (c1 - c0) * (x2 - x0)) / det;
            at[k] = c0 - ddx[k] * x0 - ddy[k] * y0;
        }
    }
    // Texel coordinates as planes too.
    double au = 0, dux = 0, duy = 0, av = 0, dvx = 0, dvy = 0;
    if (tex) {
        auto plane = [&](double c0, double c1, double c2, double& a, double& dx, double& dy) {
            dx = ((c1 - c0) * (y2 - y0) - (c2 - c0) * (y1 - y0)) / det;
            dy = ((c2 - c0) * (x1 - x0) - (c1 - c0) * (x2 - x0)) / det;
            a = c0 - dx * x0 - dy * y0;
        };
        plane(double(t.uv[0].x) * tex->w, double(t.uv[1].x) * tex->w, double(t.uv[2].x) * tex->w, au, dux, duy);
        plane(double(t.uv[0].y) * tex->h, double(t.uv[1].y) * tex->h, double(t.uv[2].y) * tex->h, av, dvx, dvy);
    }
    const SDL_Color tint = t.c[0];
    const bool tinted = !(tint.r == 255 && tint.g == 255 && tint.b == 255 && tint.a == 255);
    const SDL_FPoint* p = t.p;
    thread_local std::vector<uint32_t> row;
    auto* base = static_cast<uint8_t*>(dst->pixels);
    for (int y = ya; y < yb; ++y) {
        const double yc = y + 0.5;
        double xl = INFINITY, xr = -INFINITY;
        for (int e = 0; e < 3; ++e) {
            const SDL_FPoint a = p[e], b = p[(e + 1) % 3];
            if (a.y == b.y) continue;
            const double lo = std::min(a.y, b.y), hi = std::max(a.y, b.y);
            if (yc < lo || yc >= hi) continue;
            const double x = a.x + (yc - a.y) * double(b.x - a.x) / double(b.y - a.y);
            xl = std::min(xl, x), xr = std::max(xr, x);
        }
        if (!(xl < xr)) continue;
        const int xa = std::max(clip.x, int(std::ceil(std::max(xl, -1e9) - 0.5)));
        const int xb = std::min(clip.x + clip.w, int(std::ceil(std::min(xr, 1e9) - 0.5)));
        const int n = xb - xa;
        if (n <= 0) continue;
        uint32_t* drow = reinterpret_cast<uint32_t*>(base + size_t(y) * size_t(dst->pitch)) + xa;
        if (tex) {
            row.resize(size_t(n));
            const double xc = xa + 0.5;
            float u = float(au + dux * xc + duy * yc), v = float(av + dvx * xc + dvy * yc);
            const float du = float(dux), dv = float(dvx);
            if (!std::isfinite(u) || !std::isfinite(v) || !std::isfinite(du) || !std::isfinite(dv)) continue;  // a sliver
            const float maxU = float(tex->w - 1), maxV = float(tex->h - 1);
            const uint32_t* texels = tex->argb.data();
            for (int i = 0; i < n; ++i, u += du, v += dv) {
                const int tu = int(std::clamp(std::floor(u), 0.f, maxU)), tv = int(std::clamp(std::floor(v), 0.f, maxV));
                row[size_t(i)] = texels[size_t(tv) * size_t(tex->w) + size_t(tu)];
            }
            if (tinted) Row<B, true>(drow, row.data(), nullptr, n, tint);
            else Row<B, false>(drow, row.data(), nullptr, n, tint);
            continue;
        }
        if (opaqueFill) {
            Fill(drow, n, flat);
            continue;
        }
        if (uniform && B == BlendMode::Alpha) {  // a see-through colour: 0 < alpha < 255 here
            OverColor(drow, n, flat);
            continue;
        }
        row.resize(size_t(n));
        uint32_t* out = opaque ? drow : row.data();  // opaque colours go straight into the target
        if (uniform) {
            Fill(out, n, flat);
        } else {
            float v[4], d[4];
            for (int k = 0; k < 4; ++k) v[k] = float(at[k] + ddx[k] * (xa + 0.5) + ddy[k] * yc), d[k] = float(ddx[k]);
#if defined(__SSE2__)
            // b, g, r, a in the four lanes, stepped one pixel at a time, rounded and packed.
            __m128 cur = _mm_loadu_ps(v);
            const __m128 step = _mm_loadu_ps(d), lo = _mm_setzero_ps(), hi = _mm_set1_ps(255.f);
            for (int i = 0; i < n; ++i) {
                const __m128i q = _mm_cvtps_epi32(_mm_min_ps(_mm_max_ps(cur, lo), hi));
                const __m128i w = _mm_packs_epi32(q, q);
                out[i] = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(w, w)));
                cur = _mm_add_ps(cur, step);
            }
#else
            for (int i = 0; i < n; ++i) {
                uint32_t px = 0;
                for (int k = 0; k < 4; ++k) px |= uint32_t(std::clamp(v[k] + d[k] * float(i), 0.f, 255.f) + 0.5f) << (8 * k);
                out[i] = px;
            }
#endif
        }
        if (!opaque) Row<B, false>(drow, row.data(), nullptr, n, SDL_Color{255, 255, 255, 255});
    }
}

void FillAny(SDL_Surface* dst, const SDL_Rect& clip, const Triangle& t, const SoftPixels* tex, BlendMode blend) {
    switch (blend) {
        case BlendMode::None: FillTriangle<BlendMode::None>(dst, clip, t, tex); break;
        case BlendMode::Additive: FillTriangle<BlendMode::Additive>(dst, clip, t, tex); break;
        default: FillTriangle<BlendMode::Alpha>(dst, clip, t, tex); break;
    }
}

void BlitAny(SDL_Surface* dst, const SDL_Rect& clip, const SoftPixels& tex, const Quad& q, BlendMode blend) {
    switch (blend) {
        case BlendMode::None: BlitQuadMode<BlendMode::None>(dst, clip, tex, q); break;
        case BlendMode::Additive: BlitQuadMode<BlendMode::Additive>(dst, clip, tex, q); break;
        default: BlitQuadMode<BlendMode::Alpha>(dst, clip, tex, q); break;
    }
}

}  // namespace

bool Compositor::Begin(SDL_Surface* dst) {
    _quads.clear();
    // ARGB, or a window's XRGB: the same bytes, the alpha byte unused.
    const bool argb = dst && (dst->format->format == SDL_PIXELFORMAT_ARGB8888 || dst->format->format == SDL_PIXELFORMAT_RGB888);
    _dst = argb && dst->pixels ? dst : nullptr;
    return _dst != nullptr;
}

bool Compositor::Add(const DrawList& list, const DrawCommand& command, const SDL_Rect& clip) {
    if (!_dst) return false;
    if (command.blend != BlendMode::Alpha && command.blend != BlendMode::None && command.blend != BlendMode::Additive) return false;
    if (!command.texture) return AddTriangles(list, command, clip, nullptr);
    const SoftPixels* tex = Texture::SoftOf(command.texture);
    if (!tex || tex->w <= 0 || tex->h <= 0) return false;
    SDL_Rect bounds{0, 0, _dst->w, _dst->h}, c{};
    if (!SDL_IntersectRect(&clip, &bounds, &c)) c = {0, 0, 0, 0};
    const size_t before = _quads.size();
    SDL_ScaleMode mode = SDL_ScaleModeNearest;
    SDL_GetTextureScaleMode(command.texture, &mode);
    const bool ok = ForQuads(list, command, *tex, [&](const Quad& q) {
        _quads.push_back({q, std::nullopt, tex, tex->id, command.blend, c});
        _quads.back().quad.linear = mode != SDL_ScaleModeNearest;
        return true;
    });
    if (ok) return true;
    _quads.resize(before);
    return AddTriangles(list, command, clip, tex);  // rotated or shaped: texel by texel
}

bool Compositor::AddTriangles(const DrawList& list, const DrawCommand& command, const SDL_Rect& clip, const SoftPixels* tex) {
    if (command.indexCount % 3 != 0) return false;
    SDL_Rect bounds{0, 0, _dst->w, _dst->h}, c{};
    if (!SDL_IntersectRect(&clip, &bounds, &c)) c = {0, 0, 0, 0};
    const auto& verts = list.Vertices();
    const int* idx = list.Indices().data() + command.firstIndex;
    const size_t before = _quads.size();
    for (uint32_t i = 0; i < command.indexCount; i += 3) {
        Triangle t;
        float minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
        for (int k = 0; k < 3; ++k) {
            const int id = idx[i + uint32_t(k)];
            if (id < 0 || uint32_t(id) >= command.vertexCount) {
                _quads.resize(before);
                return false;
            }
            const SDL_Vertex& v = verts[command.firstVertex + uint32_t(id)];
            if (!std::isfinite(v.position.x) || !std::isfinite(v.position.y)) {
                _quads.resize(before);
                return false;
            }
            // A texture's triangles take one colour (as sprites have).
            if (tex && k > 0 && !SameColor(v.color, t.c[0])) {
                _quads.resize(before);
                return false;
            }
            t.p[k] = v.position, t.c[k] = v.color, t.uv[k] = v.tex_coord;
            minX = std::min(minX, v.position.x), maxX = std::max(maxX, v.position.x);
            minY = std::min(minY, v.position.y), maxY = std::max(maxY, v.position.y);
        }
        // Bounds in whole pixels for the tiles (the quad's rectangle is taken as truncated).
        const float bx = std::floor(std::clamp(minX, -1e7f, 1e7f)), by = std::floor(std::clamp(minY, -1e7f, 1e7f));
        const float ex = std::ceil(std::clamp(maxX, -1e7f, 1e7f)) + 1, ey = std::ceil(std::clamp(maxY, -1e7f, 1e7f)) + 1;
        if (ex - bx < 1 || ey - by < 1) continue;
        Entry& e = _quads.emplace_back();
        e.quad = {bx, by, ex, ey, 0, 0, 0, 0, t.c[0], false};
        e.triangle = t;
        e.tex = tex, e.texId = tex ? tex->id : 0, e.blend = command.blend, e.clip = c;
    }
    return true;
}

bool Compositor::Entry::operator==(const Entry& o) const {
    if (triangle.has_value() != o.triangle.has_value()) return false;
    if (triangle) {
        for (int k = 0; k < 3; ++k)
            if (triangle->p[k].x != o.triangle->p[k].x || triangle->p[k].y != o.triangle->p[k].y ||
                triangle->uv[k].x != o.triangle->uv[k].x || triangle->uv[k].y != o.triangle->uv[k].y ||
                !SameColor(triangle->c[k], o.triangle->c[k]))
                return false;
        return tex == o.tex && texId == o.texId && blend == o.blend && clip.x == o.clip.x && clip.y == o.clip.y && clip.w == o.clip.w && clip.h == o.clip.h;
    }
    const Quad &a = quad, &b = o.quad;
    return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1 && a.sx == b.sx && a.sy == b.sy && a.sw == b.sw &&
           a.sh == b.sh && SameColor(a.color, b.color) && a.linear == b.linear && tex == o.tex && texId == o.texId && blend == o.blend &&
           clip.x == o.clip.x && clip.y == o.clip.y && clip.w == o.clip.w && clip.h == o.clip.h;
}

size_t Compositor::StretchKeyHash::operator()(const StretchKey& k) const {
    uint64_t h = k.texId * 0x9e3779b97f4a7c15ull;
    for (int v : {k.sx, k.sy, k.sw, k.sh, k.dw, k.dh}) h = (h ^ uint32_t(v)) * 0x100000001b3ull;
    return size_t(h ^ (h >> 29));
}

const uint32_t* Compositor::StretchedPixels(const Entry& e) {
    const Quad& q = e.quad;
    if (e.triangle || !q.linear || !e.tex) return nullptr;
    const int dw = int(q.x1 - q.x0), dh = int(q.y1 - q.y0);
    if (dw <= 0 || dh <= 0 || (std::abs(q.sw) == dw && std::abs(q.sh) == dh)) return nullptr;
    const size_t size = size_t(dw) * size_t(dh);
    if (size > kStretchBudget / 4) return nullptr;
    auto [it, fresh] = _stretched.try_emplace(StretchKey{e.texId, q.sx, q.sy, q.sw, q.sh, dw, dh});
    Stretched& s = it->second;
    s.lastUse = _runs;
    if (s.pixels.empty()) {
        // Drawn once it may never come again (a sprite growing frame by frame); kept from its second use on.
        if (fresh || _stretchedPixels + size > kStretchBudget) return nullptr;
        s.pixels.resize(size);
        FilterStretch(*e.tex, q, dw, dh, s.pixels.data());
        _stretchedPixels += size;
    }
    return s.pixels.data();
}

void Compositor::DrawRange(size_t begin, size_t end, const uint32_t* restore) {
    if (begin >= end && !restore) return;
    _stretchOf.assign(_quads.size(), nullptr);
    for (size_t i = begin; i < end; ++i) _stretchOf[i] = StretchedPixels(_quads[i]);
    // Tile by tile, each tile taking the quads that meet it in their order: the same pixels as
    // drawing quad after quad, with the tile's pixels staying in the cache.
    const int tilesX = (_dst->w + kTileW - 1) / kTileW, tilesY = (_dst->h + kTileH - 1) / kTileH;
    _bins.resize(size_t(tilesX) * size_t(tilesY));
    for (auto& b : _bins) b.clear();
    for (size_t i = begin; i < end; ++i) {
        const Entry& e = _quads[i];
        const int x0 = std::max(int(e.quad.x0), e.clip.x), y0 = std::max(int(e.quad.y0), e.clip.y);
        const int x1 = std::min(int(e.quad.x0) + int(e.quad.x1 - e.quad.x0), e.clip.x + e.clip.w);
        const int y1 = std::min(int(e.quad.y0) + int(e.quad.y1 - e.quad.y0), e.clip.y + e.clip.h);
        if (x0 >= x1 || y0 >= y1) continue;
        for (int ty = y0 / kTileH; ty <= (y1 - 1) / kTileH; ++ty)
            for (int tx = x0 / kTileW; tx <= (x1 - 1) / kTileW; ++tx) _bins[size_t(ty) * size_t(tilesX) + size_t(tx)].push_back(uint32_t(i));
    }
    for (int ty = 0; ty < tilesY; ++ty)
        for (int tx = 0; tx < tilesX; ++tx) {
            const SDL_Rect tile{tx * kTileW, ty * kTileH, kTileW, kTileH};
            if (restore) {  // the tile's pixels from the copy, then what is drawn over them
                const int x0 = tile.x, x1 = std::min(tile.x + tile.w, _dst->w), y1 = std::min(tile.y + tile.h, _dst->h);
                for (int y = tile.y; y < y1; ++y)
                    std::memcpy(static_cast<uint8_t*>(_dst->pixels) + size_t(y) * size_t(_dst->pitch) + size_t(x0) * 4,
                                restore + size_t(y) * size_t(_dst->w) + size_t(x0), size_t(x1 - x0) * 4);
            }
            for (uint32_t i : _bins[size_t(ty) * size_t(tilesX) + size_t(tx)]) {
                const Entry& e = _quads[i];
                SDL_Rect clip{};
                if (!SDL_IntersectRect(&tile, &e.clip, &clip)) continue;
                if (e.triangle) FillAny(_dst, clip, *e.triangle, e.tex, e.blend);
                else if (const uint32_t* stretched = _stretchOf[i]) BlitStretchedAny(_dst, clip, stretched, e.quad, e.blend);
                else BlitAny(_dst, clip, *e.tex, e.quad, e.blend);
            }
        }
}

void Compositor::Finish(const void* owner, std::optional<uint32_t> clearedTo) {
    if (!_dst || _quads.empty()) {
        _quads.clear();
        return;
    }
    // Stretches not drawn for a while are let go.
    if (++_runs % kStretchKeep == 0)
        for (auto it = _stretched.begin(); it != _stretched.end();) {
            if (it->second.lastUse + kStretchKeep < _runs) {
                _stretchedPixels -= it->second.pixels.size();
                it = _stretched.erase(it);
            } else {
                ++it;
            }
        }
    if (SDL_MUSTLOCK(_dst)) SDL_LockSurface(_dst);
    const size_t rowBytes = size_t(_dst->w) * 4;
    auto copyRows = [&](uint8_t* to, size_t toPitch, const uint8_t* from, size_t fromPitch) {
        for (int y = 0; y < _dst->h; ++y) std::memcpy(to + size_t(y) * toPitch, from + size_t(y) * fromPitch, rowBytes);
    };
    if (!owner || !clearedTo) {
        DrawRange(0, _quads.size());
    } else {
        // A run drawn onto a freshly cleared surface: the part at its start that is the same as last
        // frame's is taken from a copy of the pixels it gave, once it stayed the same for two frames.
        Snapshot& snap = _snapshots[owner];
        size_t common = 0;
        const size_t limit = std::min(snap.last.size(), _quads.size());
        while (common < limit && snap.last[common] == _quads[common]) ++common;
        const bool sameTarget = snap.surface == _dst && snap.w == _dst->w && snap.h == _dst->h && snap.clear == *clearedTo;
        if (sameTarget && snap.prefix > 0 && common >= snap.prefix) {
            DrawRange(snap.prefix, _quads.size(), snap.pixels.data());
        } else if (common >= kMinCachedQuads && common == snap.lastCommon && sameTarget) {
            DrawRange(0, common);
            snap.pixels.resize(size_t(_dst->w) * size_t(_dst->h));
            copyRows(reinterpret_cast<uint8_t*>(snap.pixels.data()), rowBytes, static_cast<const uint8_t*>(_dst->pixels), size_t(_dst->pitch));
            snap.prefix = common;
            DrawRange(common, _quads.size());
        } else {
            DrawRange(0, _quads.size());
            snap.prefix = 0;
            snap.pixels.clear();
        }
        snap.surface = _dst, snap.w = _dst->w, snap.h = _dst->h, snap.clear = *clearedTo;
        snap.lastCommon = common;
        snap.last.assign(_quads.begin(), _quads.end());
    }
    if (SDL_MUSTLOCK(_dst)) SDL_UnlockSurface(_dst);
    _quads.clear();
}

namespace {
// rect inside both surfaces, or false.
bool Inside(const SDL_Surface* a, const SDL_Surface* b, const SDL_Rect& rect, SDL_Rect& out) {
    const SDL_Rect all{0, 0, std::min(a->w, b->w), std::min(a->h, b->h)};
    return SDL_IntersectRect(&rect, &all, &out) == SDL_TRUE;
}
uint32_t* RowOf(const SDL_Surface* s, int y, int x) {
    return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + size_t(y) * size_t(s->pitch)) + x;
}
}  // namespace

void ModulateRect(SDL_Surface* dst, const SDL_Surface* light, const SDL_Rect& rect) {
    SDL_Rect r;
    if (!Inside(dst, light, rect, r)) return;
    for (int y = r.y; y < r.y + r.h; ++y) {
        uint32_t* d = RowOf(dst, y, r.x);
        const uint32_t* l = RowOf(light, y, r.x);
        int i = 0;
#if defined(__SSE2__)
        const __m128i z = _mm_setzero_si128(), alphaOnly = _mm_set1_epi32(int(0xff000000u));
        for (; i + 4 <= r.w; i += 4) {
            const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
            // the light's alpha lane as 255: the layer's alpha is kept
            const __m128i lv = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(l + i)), alphaOnly);
            const __m128i lo = Div255(_mm_mullo_epi16(_mm_unpacklo_epi8(dv, z), _mm_unpacklo_epi8(lv, z)));
            const __m128i hi = Div255(_mm_mullo_epi16(_mm_unpackhi_epi8(dv, z), _mm_unpackhi_epi8(lv, z)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_packus_epi16(lo, hi));
        }
#endif
        for (; i < r.w; ++i) d[i] = Modulate(d[i], (l[i] >> 16) & 0xff, (l[i] >> 8) & 0xff, l[i] & 0xff, 255);
    }
}

void BlendOverRect(SDL_Surface* dst, const SDL_Surface* src, const SDL_Rect& rect) {
    SDL_Rect r;
    if (!Inside(dst, src, rect, r)) return;
    for (int y = r.y; y < r.y + r.h; ++y) Row<BlendMode::Alpha, false>(RowOf(dst, y, r.x), RowOf(src, y, r.x), nullptr, r.w, SDL_Color{255, 255, 255, 255});
}

void Compositor::Forget(const void* owner) { _snapshots.erase(owner); }
void Compositor::ForgetAll() {
    _snapshots.clear();
    _stretched.clear();
    _stretchedPixels = 0;
}

}  // namespace engine::render::soft
