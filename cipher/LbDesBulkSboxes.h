// Generated: DES S-box circuits for the bitsliced kernels. Do not edit by hand.
//
// Each circuit takes the six S-box input bits x0..x5 (x0 the first, which with x5 picks the row)
// and exclusive-ors its four output bits (the first into y0) into y0..y3. They were found by our
// own search (cipher/LbDesBulkSboxSearch.cpp): the Kwan-style split of each output on a selector
// input into halves with don't-care sets, each half matched against one gate over the signals the
// circuit already has, with every selector and join tried. The "T" circuits use any 3-input
// function as one gate (one vpternlog each); the "B" circuits use AND, OR, XOR, AND-NOT and NOT
// only.
#pragma once

// 30 gates
template <class Ops>
inline void DESSboxT1(typename Ops::V x0, typename Ops::V x1, typename Ops::V x2,
                      typename Ops::V x3, typename Ops::V x4, typename Ops::V x5,
                      typename Ops::V& y0, typename Ops::V& y1, typename Ops::V& y2,
                      typename Ops::V& y3) {
    const typename Ops::V g6 = Ops::template Tern<0x79>(x2, x3, x5);
    const typename Ops::V g7 = Ops::template Tern<0x87>(x2, x3, x5);
    const typename Ops::V g8 = Ops::template Tern<0xCA>(x1, g7, g6);
    const typename Ops::V g9 = Ops::template Tern<0xC6>(x1, x3, g7);
    const typename Ops::V g10 = Ops::template Tern<0x6A>(x4, g9, g8);
    const typename Ops::V g11 = Ops::template Tern<0x4B>(x2, g6, g9);
    const typename Ops::V g12 = Ops::template Tern<0x3D>(x1, x5, g11);
    const typename Ops::V g13 = Ops::template Tern<0xCA>(x4, g12, g11);
    const typename Ops::V g14 = Ops::template Tern<0x6A>(x0, g13, g10);
    const typename Ops::V g15 = Ops::template Tern<0x95>(x4, g7, g12);
    const typename Ops::V g16 = Ops::template Tern<0x67>(x1, x4, g10);
    const typename Ops::V g17 = Ops::template Tern<0x6A>(x2, g16, g15);
    const typename Ops::V g18 = Ops::template Tern<0xC1>(g6, g10, g15);
    const typename Ops::V g19 = Ops::template Tern<0x07>(x2, x4, g6);
    const typename Ops::V g20 = Ops::template Tern<0xCA>(x1, g19, g18);
    const typename Ops::V g21 = Ops::template Tern<0x6A>(x0, g20, g17);
    const typename Ops::V g22 = Ops::template Tern<0x1D>(x1, g17, g18);
    const typename Ops::V g23 = Ops::template Tern<0x4A>(x4, g15, g16);
    const typename Ops::V g24 = Ops::template Tern<0xCA>(x0, g23, g22);
    const typename Ops::V g25 = Ops::template Tern<0x2D>(x2, g8, g18);
    const typename Ops::V g26 = Ops::template Tern<0xDC>(x1, x5, g14);
    const typename Ops::V g27 = Ops::template Tern<0x6A>(x0, g26, g25);
    const typename Ops::V g28 = Ops::template Tern<0xCA>(x3, g27, g24);
    const typename Ops::V g29 = Ops::template Tern<0x25>(g8, g13, g18);
    const typename Ops::V g30 = Ops::template Tern<0xC4>(x4, g11, g22);
    const typename Ops::V g31 = Ops::template Tern<0x6A>(x0, g30, g29);
    const typename Ops::V g32 = Ops::template Tern<0x86>(x0, x1, g19);
    const typename Ops::V g33 = Ops::template Tern<0x59>(x0, g9, g10);
    const typename Ops::V g34 = Ops::template Tern<0xCA>(x2, g33, g32);
    const typename Ops::V g35 = Ops::template Tern<0xCA>(x3, g34, g31);
    y0 = Ops::Xor(y0, g21);
    y1 = Ops::Xor(y1, g28);
    y2 = Ops::Xor(y2, g14);
    y3 = Ops::Xor(y3, g35);
}

// 28 gates
template <class Ops>
inline void DESSboxT2(typename Ops::V x0, typename Ops::V x1, typename Ops::V x2,
                      typename Ops::V x3, typename Ops::V x4, typename Ops::V x5,
                      typename Ops::V& y0, typename Ops::V& y1, typename Ops::V& y2,
                      typename Ops::V& y3) {
    const typename Ops::V g6 = Ops::template Tern<0x63>(x2, x3, x4);
    const typename Ops::V g7 = Ops::template Tern<0x1B>(x2, x3, x4);
    const typename Ops::V g8 = Ops::template Tern<0xCA>(x5, g7, g6);
    const typename Ops::V g9 = Ops::template Tern<0xED>(x3, x5, g7);
    const typename Ops::V g10 = Ops::template Tern<0x6A>(x1, g9, g8);
    const typename Ops::V g11 = Ops::template Tern<0xEB>(x1, x2, x4);
    const typename Ops::V g12 = Ops::template Tern<0x28>(x1, x4, g6);
    const typename Ops::V g13 = Ops::template Tern<0xCA>(x5, g12, g11);
    const typename Ops::V g14 = Ops::template Tern<0x6A>(x0, g13, g10);
    const typename Ops::V g15 = Ops::template Tern<0x69>(x2, x5, g12);
    const typename Ops::V g16 = Ops::template Tern<0xB7>(x2, x4, g9);
    const typename Ops::V g17 = Ops::template Tern<0x6A>(x0, g16, g15);
    const typename Ops::V g18 = Ops::template Tern<0xE7>(g6, g7, g14);
    const typename Ops::V g19 = Ops::template Tern<0x36>(x4, g6, g17);
    const typename Ops::V g20 = Ops::template Tern<0xCA>(x5, g19, g18);
    const typename Ops::V g21 = Ops::template Tern<0x6A>(x1, g20, g17);
    const typename Ops::V g22 = Ops::template Tern<0xA9>(g8, g10, g17);
    const typename Ops::V g23 = Ops::template Tern<0x2D>(x0, x3, g16);
    const typename Ops::V g24 = Ops::template Tern<0x2A>(x2, x5, g18);
    const typename Ops::V g25 = Ops::template Tern<0x6A>(x1, g24, g23);
    const typename Ops::V g26 = Ops::template Tern<0xCA>(x4, g25, g22);
    const typename Ops::V g27 = Ops::template Tern<0x86>(g12, g13, g19);
    const typename Ops::V g28 = Ops::template Tern<0x25>(g8, g18, g23);
    const typename Ops::V g29 = Ops::template Tern<0x6A>(x2, g28, g27);
    const typename Ops::V g30 = Ops::template Tern<0xC9>(x1, x2, g8);
    const typename Ops::V g31 = Ops::template Tern<0x3E>(x1, g14, g16);
    const typename Ops::V g32 = Ops::template Tern<0xCA>(x0, g31, g30);
    const typename Ops::V g33 = Ops::template Tern<0x6A>(x4, g32, g29);
    y0 = Ops::Xor(y0, g21);
    y1 = Ops::Xor(y1, g26);
    y2 = Ops::Xor(y2, g33);
    y3 = Ops::Xor(y3, g14);
}

// 29 gates
template <class Ops>
inline void DESSboxT3(typename Ops::V x0, typename Ops::V x1, typename Ops::V x2,
                      typename Ops::V x3, typename Ops::V x4, typename Ops::V x5,
                      typename Ops::V& y0, typename Ops::V& y1, typename Ops::V& y2,
                      typename Ops::V& y3) {
    const typename Ops::V g6 = Ops::template Tern<0xB6>(x0, x3, x5);
    const typename Ops::V g7 = Ops::template Tern<0x6A>(x2, x0, g6);
    const typename Ops::V g8 = Ops::template Tern<0xF6>(x0, x2, x3);
    const typename Ops::V g9 = Ops::template Tern<0x6A>(x4, g8, g7);
    const typename Ops::V g10 = Ops::template Tern<0x7D>(x5, g7, g9);
    const typename Ops::V g11 = Ops::template Tern<0x45>(x0, x4, g9);
    const typename Ops::V g12 = Ops::template Tern<0xCA>(x3, g11, g10);
    const typename Ops::V g13 = Ops::template Tern<0xCA>(x1, g12, g9);
    const typename Ops::V g14 = Ops::template Tern<0x96>(x0, x2, x5);
    const typename Ops::V g15 = Ops::template Tern<0x6A>(x3, x5, g14);
    const typename Ops::V g16 = Ops::template Tern<0x59>(x2, g11, g14);
    const typename Ops::V g17 = Ops::template Tern<0xCA>(x1, g16, g15);
    const typename Ops::V g18 = Ops::template Tern<0xDC>(x1, x2, g9);
    const typename Ops::V g19 = Ops::template Tern<0xC7>(x2, x5, g13);
    const typename Ops::V g20 = Ops::template Tern<0xCA>(x3, g19, g18);
    const typename Ops::V g21 = Ops::template Tern<0x6A>(x4, g20, g17);
    const typename Ops::V g22 = Ops::template Tern<0x79>(x0, x1, x2);
    const typename Ops::V g23 = Ops::template Tern<0x6A>(x5, x0, g22);
    const typename Ops::V g24 = Ops::template Tern<0x39>(x5, g16, g17);
    const typename Ops::V g25 = Ops::template Tern<0x6A>(x4, g24, g23);
    const typename Ops::V g26 = Ops::template Tern<0x6A>(x1, x2, g6);
    const typename Ops::V g27 = Ops::template Tern<0x17>(x2, g25, g26);
    const typename Ops::V g28 = Ops::template Tern<0xCA>(x4, g27, g26);
    const typename Ops::V g29 = Ops::template Tern<0xCA>(x3, g28, g25);
    const typename Ops::V g30 = Ops::template Tern<0xD2>(x2, g7, g29);
    const typename Ops::V g31 = Ops::template Tern<0xEA>(x0, x3, g15);
    const typename Ops::V g32 = Ops::template Tern<0xCA>(x1, g31, g30);
    const typename Ops::V g33 = Ops::template Tern<0xDA>(g8, g23, g31);
    const typename Ops::V g34 = Ops::template Tern<0x6A>(x4, g33, g32);
    y0 = Ops::Xor(y0, g29);
    y1 = Ops::Xor(y1, g21);
    y2 = Ops::Xor(y2, g34);
    y3 = Ops::Xor(y3, g13);
}

// 22 gates
template <class Ops>
inline void DESSboxT4(typename Ops::V x0, typename Ops::V x1, typename Ops::V x2,
                      typename Ops::V x3, typename Ops::V x4, typename Ops::V x5,
                      typename Ops::V& y0, typename Ops::V& y1, typename Ops::V& y2,
                      typename Ops::V& y3) {
    const typename Ops::V g6 = Ops::template Tern<0xA9>(x0, x2, x3);
    const typename Ops::V g7 = Ops::template Tern<0x75>(x0, x2, x3);
    const typename Ops::V g8 = Ops::template Tern<0xCA>(x1, g7, g6);
    const typename Ops::V g9 = Ops::template Tern<0xAE>(x0, x1, x3);
    const typename Ops::V g10 = Ops::template Tern<0x6A>(x2, x0, g9);
    const typename Ops::V g11 = Ops::template Tern<0x6A>(x4, g10, g8);
    const typename Ops::V g12 = Ops::template Tern<0x43>(x1, x2, x3);
    const typename Ops::V g13 = Ops::template Tern<0x9E>(x1, x2, x3);
    const typename Ops::V g14 = Ops::template Tern<0xCA>(x4, g13, g12);
    const typename Ops::V g15 = Ops::template Tern<0xDC>(x4, g8, g10);
    const typename Ops::V g16 = Ops::template Tern<0x6A>(x0, g15, g14);
    const typename Ops::V g17 = Ops::template Tern<0xCA>(x5, g16, g11);
    const typename Ops::V g18 = Ops::template Tern<0x46>(x1, x3, x4);
    const typename Ops::V g19 = Ops::template Tern<0x6A>(x0, g16, g18);
    const typename Ops::V g20 = Ops::template Tern<0xB6>(g10, g11, g16);
    const typename Ops::V g21 = Ops::template Tern<0x6A>(x2, g20, g19);
    const typename Ops::V g22 = Ops::template Tern<0x56>(x4, g6, g10);
    const typename Ops::V g23 = Ops::template Tern<0xEB>(x4, g11, g21);
    const typename Ops::V g24 = Ops::template Tern<0x6A>(x1, g23, g22);
    const typename Ops::V g25 = Ops::template Tern<0xCA>(x5, g24, g21);
    const typename Ops::V g26 = Ops::template Tern<0x3A>(x5, g11, g16);
    const typename Ops::V g27 = Ops::template Tern<0x3A>(x5, g21, g24);
    y0 = Ops::Xor(y0, g25);
    y1 = Ops::Xor(y1, g27);
    y2 = Ops::Xor(y2, g26);
    y3 = Ops::Xor(y3, g17);
}

// 29 gates
template <class Ops>
inline void DESSboxT5(typename Ops::V x0, typename Ops::V x1, typename Ops::V x2,
                      typename Ops::V x3, typename Ops::V x4, typename Ops::V x5,
                      typename Ops::V& y0, typename Ops::V& y1, typename Ops::V& y2,
                      typename Ops::V& y3) {
    const typename Ops::V g6 = Ops::template Tern<0xA1>(x0, x3, x4);
    const typename Ops::V g7 = Ops::template Tern<0x97>(x0, x3, x4);
    const typename Ops::V g8 = Ops::template Tern<0xCA>(x5, g7, g6);
    const typename Ops::V g9 = Ops::template Tern<0xBD>(x4, x5, g6);
    const typename Ops::V g10 = Ops::template Tern<0x6A>(x2, g9, g8);
    const typename Ops::V g11 = Ops::template Tern<0x6C>(x2, x3, x5);
    const typename Ops::V g12 = Ops::template Tern<0xCA>(x0, g7, g11);
    const typename Ops::V g13 = Ops::template Tern<0x54>(x0, x3, g10);
    const typename Ops::V g14 = Ops::template Tern<0xCA>(x4, g13, g12);
    const typename Ops::V g15 = Ops::template Tern<0xCA>(x1, g14, g10);
    const typename Ops::V g16 = Ops::template Tern<0x92>(x5, g6, g7);
    const typename Ops::V g17 = Ops::template Tern<0x59>(g10, g12, g16);
    const typename Ops::V g18 = Ops::template Tern<0xCA>(x2, g17, g16);
    const typename Ops::V g19 = Ops::template Tern<0xF6>(x3, g12, g13);
    const typename Ops::V g20 = Ops::template Tern<0x6A>(x1, g19, g18);
    const typename Ops::V g21 = Ops::template Tern<0x64>(x2, x5, g6);
    const typename Ops::V g22 = Ops::template Tern<0x9B>(x5, g7, g18);
    const typename Ops::V g23 = Ops::template Tern<0xCA>(x1, g22, g21);
    const typename Ops::V g24 = Ops::template Tern<0xC6>(x0, g9, g18);
    const typename Ops::V g25 = Ops::template Tern<0x75>(x5, g10, g17);
    const typename Ops::V g26 = Ops::template Tern<0x6A>(x1, g25, g24);
    const typename Ops::V g27 = Ops::template Tern<0x6A>(x3, g26, g23);
    const typename Ops::V g28 = Ops::template Tern<0x69>(x1, g6, g13);
    const typename Ops::V g29 = Ops::template Tern<0xC6>(g10, g18, g20);
    const typename Ops::V g30 = Ops::template Tern<0x6A>(x5, g29, g28);
    const typename Ops::V g31 = Ops::template Tern<0x42>(g10, g12, g23);
    const typename Ops::V g32 = Ops::template Tern<0xBE>(x1, x5, g28);
    const typename Ops::V g33 = Ops::template Tern<0x6A>(x4, g32, g31);
    const typename Ops::V g34 = Ops::template Tern<0xCA>(x3, g33, g30);
    y0 = Ops::Xor(y0, g34);
    y1 = Ops::Xor(y1, g20);
    y2 = Ops::Xor(y2, g15);
    y3 = Ops::Xor(y3, g27);
}

// 28 gates
template <class Ops>
inline void DESSboxT6(typename Ops::V x0, typename Ops::V x1, typename Ops::V x2,
                      typename Ops::V x3, typename Ops::V x4, typename Ops::V x5,
                      typename Ops::V& y0, typename Ops::V& y1, typename Ops::V& y2,
                      typename Ops::V& y3) {
    const typename Ops::V g6 = Ops::template Tern<0x16>(x0, x2, x4);
    const typename Ops::V g7 = Ops::template Tern<0x6A>(x5, x0, g6);
    const typename Ops::V g8 = Ops::template Tern<0x1C>(x2, g6, g7);
    const typename Ops::V g9 = Ops::template Tern<0xCA>(x1, g8, g7);
    const typename Ops::V g10 = Ops::template Tern<0x6C>(x0, x1, x4);
    const typename Ops::V g11 = Ops::template Tern<0x6A>(x2, g9, g10);
    const typename Ops::V g12 = Ops::template Tern<0xAE>(x0, x1, x4);
    const typename Ops::V g13 = Ops::template Tern<0xCA>(x5, g12, g11);
    const typename Ops::V g14 = Ops::template Tern<0x6A>(x3, g13, g9);
    const typename Ops::V g15 = Ops::template Tern<0x2A>(x1, x4, x5);
    const typename Ops::V g16 = Ops::template Tern<0x6A>(x2, g12, g15);
    const typename Ops::V g17 = Ops::template Tern<0xB6>(g8, g9, g13);
    const typename Ops::V g18 = Ops::template Tern<0x6A>(x0, g17, g16);
    const typename Ops::V g19 = Ops::template Tern<0x79>(x0, x1, x5);
    const typename Ops::V g20 = Ops::template Tern<0xCA>(x4, g19, x3);
    const typename Ops::V g21 = Ops::template Tern<0x6A>(x3, g20, g18);
    const typename Ops::V g22 = Ops::template Tern<0x69>(x1, x5, g6);
    const typename Ops::V g23 = Ops::template Tern<0x3A>(g6, g15, g18);
    const typename Ops::V g24 = Ops::template Tern<0xCA>(x3, g23, g22);
    const typename Ops::V g25 = Ops::template Tern<0x86>(x1, x3, g18);
    const typename Ops::V g26 = Ops::template Tern<0x6A>(x0, g25, x4);
    const typename Ops::V g27 = Ops::template Tern<0x6A>(x2, g26, g24);
    const typename Ops::V g28 = Ops::template Tern<0x87>(x1, x2, g21);
    const typename Ops::V g29 = Ops::template Tern<0x4E>(g6, g9, g25);
    const typename Ops::V g30 = Ops::template Tern<0xCA>(x5, g29, g28);
    const typename Ops::V g31 = Ops::template Tern<0x96>(x3, g22, g30);
    const typename Ops::V g32 = Ops::template Tern<0xCA>(x2, g27, g31);
    const typename Ops::V g33 = Ops::template Tern<0x6A>(x4, g32, g30);
    y0 = Ops::Xor(y0, g33);
    y1 = Ops::Xor(y1, g27);
    y2 = Ops::Xor(y2, g21);
    y3 = Ops::Xor(y3, g14);
}

// 28 gates
template <class Ops>
inline void DESSboxT7(typename Ops::V x0, typename Ops::V x1, typename Ops::V x2,
                      typename Ops::V x3, typename Ops::V x4, typename Ops::V x5,
                      typename Ops::V& y0, typename Ops::V& y1, typename Ops::V& y2,
                      typename Ops::V& y3) {
    const typename Ops::V g6 = Ops::template Tern<0x96>(x1, x4, x5);
    const typename Ops::V g7 = Ops::template Tern<0x7A>(x1, x4, x5);
    const typename Ops::V g8 = Ops::template Tern<0xCA>(x3, g7, g6);
    const typename Ops::V g9 = Ops::template Tern<0x4B>(x1, x3, x4);
    const typename Ops::V g10 = Ops::template Tern<0x6A>(x2, g9, g8);
    const typename Ops::V g11 = Ops::template Tern<0xEB>(x2, g8, g9);
    const typename Ops::V g12 = Ops::template Tern<0xCA>(x5, g11, x0);
    const typename Ops::V g13 = Ops::template Tern<0x6A>(x0, g12, g10);
    const typename Ops::V g14 = Ops::template Tern<0x9A>(x1, x3, g6);
    const typename Ops::V g15 = Ops::template Tern<0x53>(x5, g8, g14);
    const typename Ops::V g16 = Ops::template Tern<0xCA>(x2, g15, g14);
    const typename Ops::V g17 = Ops::template Tern<0x65>(x2, x5, g9);
    const typename Ops::V g18 = Ops::template Tern<0x8D>(x2, x3, g6);
    const typename Ops::V g19 = Ops::template Tern<0xCA>(x4, g18, g17);
    const typename Ops::V g20 = Ops::template Tern<0xCA>(x0, g19, g16);
    const typename Ops::V g21 = Ops::template Tern<0x6A>(x4, g14, g17);
    const typename Ops::V g22 = Ops::template Tern<0xED>(x1, x4, g18);
    const typename Ops::V g23 = Ops::template Tern<0x6A>(x0, g22, g21);
    const typename Ops::V g24 = Ops::template Tern<0xD7>(x4, g8, g11);
    const typename Ops::V g25 = Ops::template Tern<0x69>(g7, g13, g14);
    const typename Ops::V g26 = Ops::template Tern<0xCA>(x0, g25, g24);
    const typename Ops::V g27 = Ops::template Tern<0xCA>(x5, g26, g23);
    const typename Ops::V g28 = Ops::template Tern<0x83>(x3, x4, g18);
    const typename Ops::V g29 = Ops::template Tern<0xCA>(x0, g16, g28);
    const typename Ops::V g30 = Ops::template Tern<0x86>(x0, x2, x5);
    const typename Ops::V g31 = Ops::template Tern<0x6A>(x3, g26, g30);
    const typename Ops::V g32 = Ops::template Tern<0x6A>(x4, g15, g31);
    const typename Ops::V g33 = Ops::template Tern<0xCA>(x1, g32, g29);
    y0 = Ops::Xor(y0, g20);
    y1 = Ops::Xor(y1, g33);
    y2 = Ops::Xor(y2, g27);
    y3 = Ops::Xor(y3, g13);
}

// 29 gates
template <class Ops>
inline void DESSboxT8(typename Ops::V x0, typename Ops::V x1, typename Ops::V x2,
                      typename Ops::V x3, typename Ops::V x4, typename Ops::V x5,
                      typename Ops::V& y0, typename Ops::V& y1, typename Ops::V& y2,
                      typename Ops::V& y3) {
    const typename Ops::V g6 = Ops::template Tern<0xB9>(x0, x1, x2);
    const typename Ops::V g7 = Ops::template Tern<0x96>(x0, x1, x2);
    const typename Ops::V g8 = Ops::template Tern<0xCA>(x4, g7, g6);
    const typename Ops::V g9 = Ops::template Tern<0x9D>(x0, x1, x4);
    const typename Ops::V g10 = Ops::template Tern<0x6A>(x3, g9, g8);
    const typename Ops::V g11 = Ops::template Tern<0x0B>(x0, x2, x3);
    const typename Ops::V g12 = Ops::template Tern<0xB5>(x0, x2, x3);
    const typename Ops::V g13 = Ops::template Tern<0xCA>(x4, g12, g11);
    const typename Ops::V g14 = Ops::template Tern<0xB4>(g8, g12, g13);
    const typename Ops::V g15 = Ops::template Tern<0xCA>(x1, g14, g13);
    const typename Ops::V g16 = Ops::template Tern<0xCA>(x5, g15, g10);
    const typename Ops::V g17 = Ops::template Tern<0x6A>(x0, x3, g7);
    const typename Ops::V g18 = Ops::template Tern<0x16>(g9, g10, g14);
    const typename Ops::V g19 = Ops::template Tern<0x6A>(x5, g18, g17);
    const typename Ops::V g20 = Ops::template Tern<0x69>(x2, x3, g19);
    const typename Ops::V g21 = Ops::template Tern<0x49>(x5, g6, g17);
    const typename Ops::V g22 = Ops::template Tern<0xCA>(x0, g21, g20);
    const typename Ops::V g23 = Ops::template Tern<0xCA>(x4, g22, g19);
    const typename Ops::V g24 = Ops::template Tern<0x49>(x4, g17, g18);
    const typename Ops::V g25 = Ops::template Tern<0xB6>(x0, g8, g15);
    const typename Ops::V g26 = Ops::template Tern<0x6A>(x2, g25, g24);
    const typename Ops::V g27 = Ops::template Tern<0x41>(x0, x0, g10);
    const typename Ops::V g28 = Ops::template Tern<0xCA>(x5, g27, g26);
    const typename Ops::V g29 = Ops::template Tern<0x8B>(g13, g14, g20);
    const typename Ops::V g30 = Ops::template Tern<0x6A>(x5, x5, g29);
    const typename Ops::V g31 = Ops::template Tern<0x56>(x4, g12, g15);
    const typename Ops::V g32 = Ops::template Tern<0x95>(x2, x4, g17);
    const typename Ops::V g33 = Ops::template Tern<0xCA>(x5, g32, g31);
    const typename Ops::V g34 = Ops::template Tern<0xCA>(x0, g33, g30);
    y0 = Ops::Xor(y0, g28);
    y1 = Ops::Xor(y1, g34);
    y2 = Ops::Xor(y2, g23);
    y3 = Ops::Xor(y3, g16);
}

// 64 gates
template <class Ops>
inline void DESSboxB1(typename Ops::V x0, typename Ops::V x1, typename Ops::V x2,
                      typename Ops::V x3, typename Ops::V x4, typename Ops::V x5,
                      typename Ops::V& y0, typename Ops::V& y1, typename Ops::V& y2,
                      typename Ops::V& y3) {
    const typename Ops::V g6 = Ops::Xor(x4, x5);
    const typename Ops::V g7 = Ops::AndNot(x0, x1);
    const typename Ops::V g8 = Ops::Xor(g6, g7);
    const typename Ops::V g9 = Ops::Or(x4, g8);
    const typename Ops::V g10 = Ops::Not(x1);
    const typename Ops::V g11 = Ops::AndNot(g10, x0);
    const typename Ops::V g12 = Ops::Xor(g9, g11);
    const typename Ops::V g13 = Ops::And(g12, x3);
    const typename Ops::V g14 = Ops::Xor(g8, g13);
    const typename Ops::V g15 = Ops::Xor(g10, g6);
    const typename Ops::V g16 = Ops::And(g15, x3);
    const typename Ops::V g17 = Ops::Xor(g10, g16);
    const typename Ops::V g18 = Ops::Xor(x0, x4);
    const typename Ops::V g19 = Ops::AndNot(x5, g14);
    const typename Ops::V g20 = Ops::And(g19, x1);
    const typename Ops::V g21 = Ops::Xor(g18, g20);
    const typename Ops::V g22 = Ops::Xor(g17, g21);
    const typename Ops::V g23 = Ops::And(g22, x0);
    const typename Ops::V g24 = Ops::Xor(g17, g23);
    const typename Ops::V g25 = Ops::AndNot(g24, x2);
    const typename Ops::V g26 = Ops::Xor(g14, g25);
    const typename Ops::V g27 = Ops::And(x1, g18);
    const typename Ops::V g28 = Ops::Xor(x1, g8);
    const typename Ops::V g29 = Ops::And(g28, x5);
    const typename Ops::V g30 = Ops::Xor(g27, g29);
    const typename Ops::V g31 = Ops::Or(g22, g28);
    const typename Ops::V g32 = Ops::Or(g11, g19);
    const typename Ops::V g33 = Ops::AndNot(g32, x4);
    const typename Ops::V g34 = Ops::Xor(g31, g33);
    const typename Ops::V g35 = Ops::AndNot(g34, x3);
    const typename Ops::V g36 = Ops::Xor(g30, g35);
    const typename Ops::V g37 = Ops::Xor(g14, g31);
    const typename Ops::V g38 = Ops::And(g31, x3);
    const typename Ops::V g39 = Ops::Xor(g9, g38);
    const typename Ops::V g40 = Ops::And(g39, x5);
    const typename Ops::V g41 = Ops::Xor(g37, g40);
    const typename Ops::V g42 = Ops::AndNot(g41, x2);
    const typename Ops::V g43 = Ops::Xor(g36, g42);
    const typename Ops::V g44 = Ops::AndNot(g28, g19);
    const typename Ops::V g45 = Ops::AndNot(x3, x1);
    const typename Ops::V g46 = Ops::Xor(g44, g45);
    const typename Ops::V g47 = Ops::AndNot(g36, x4);
    const typename Ops::V g48 = Ops::Xor(x1, g47);
    const typename Ops::V g49 = Ops::AndNot(g48, x0);
    const typename Ops::V g50 = Ops::Xor(g46, g49);
    const typename Ops::V g51 = Ops::Xor(g18, g23);
    const typename Ops::V g52 = Ops::AndNot(g12, g51);
    const typename Ops::V g53 = Ops::And(g52, x5);
    const typename Ops::V g54 = Ops::Xor(g51, g53);
    const typename Ops::V g55 = Ops::AndNot(g54, x2);
    const typename Ops::V g56 = Ops::Xor(g50, g55);
    const typename Ops::V g57 = Ops::And(g28, g48);
    const typename Ops::V g58 = Ops::And(g8, x0);
    const typename Ops::V g59 = Ops::Xor(g57, g58);
    const typename Ops::V g60 = Ops::Xor(g15, g47);
    const typename Ops::V g61 = Ops::AndNot(g60, x3);
    const typename Ops::V g62 = Ops::Xor(g59, g61);
    const typename Ops::V g63 = Ops::Or(g7, g46);
    const typename Ops::V g64 = Ops::AndNot(g38, x4);
    const typename Ops::V g65 = Ops::Xor(g63, g64);
    const typename Ops::V g66 = Ops::AndNot(g65, x5);
    const typename Ops::V g67 = Ops::Xor(g48, g66);
    const typename Ops::V g68 = Ops::And(g67, x2);
    const typename Ops::V g69 = Ops::Xor(g62, g68);
    y0 = Ops::Xor(y0, g26);
    y1 = Ops::Xor(y1, g43);
    y2 = Ops::Xor(y2, g69);
    y3 = Ops::Xor(y3, g56);
}

// 59 gates
template <class Ops>
inline void DESSboxB2(typename Ops::V x0, typename Ops::V x1, typename Ops::V x2,
                      typename Ops::V x3, typename Ops::V x4, typename Ops::V x5,
                      typename Ops::V& y0, typename Ops::V& y1, typename Ops::V& y2,
                      typename Ops::V& y3) {
    const typename Ops::V g6 = Ops::Xor(x2, x5);
    const typename Ops::V g7 = Ops::Not(x0);
    const typename Ops::V g8 = Ops::AndNot(g7, x0);
    const typename Ops::V g9 = Ops::Xor(g6, g8);
    const typename Ops::V g10 = Ops::Or(x2, x5);
    const typename Ops::V g11 = Ops::AndNot(g10, x0);
    const typename Ops::V g12 = Ops::Xor(x3, g11);
    const typename Ops::V g13 = Ops::And(g12, x1);
    const typename Ops::V g14 = Ops::Xor(g9, g13);
    const typename Ops::V g15 = Ops::And(x2, x5);
    const typename Ops::V g16 = Ops::And(g15, x0);
    const typename Ops::V g17 = Ops::Xor(x1, g16);
    const typename Ops::V g18 = Ops::Or(x5, g7);
    const typename Ops::V g19 = Ops::AndNot(g18, x3);
    const typename Ops::V g20 = Ops::Xor(x0, g19);
    const typename Ops::V g21 = Ops::AndNot(g20, x1);
    const typename Ops::V g22 = Ops::Xor(g17, g21);
    const typename Ops::V g23 = Ops::And(g22, x4);
    const typename Ops::V g24 = Ops::Xor(g14, g23);
    const typename Ops::V g25 = Ops::Xor(x4, g12);
    const typename Ops::V g26 = Ops::AndNot(x1, g19);
    const typename Ops::V g27 = Ops::And(g14, g26);
    const typename Ops::V g28 = Ops::AndNot(g27, x4);
    const typename Ops::V g29 = Ops::Xor(g26, g28);
    const typename Ops::V g30 = Ops::AndNot(g29, x5);
    const typename Ops::V g31 = Ops::Xor(g25, g30);
    const typename Ops::V g32 = Ops::AndNot(g18, x1);
    const typename Ops::V g33 = Ops::And(x3, x5);
    const typename Ops::V g34 = Ops::And(g33, x4);
    const typename Ops::V g35 = Ops::Xor(g32, g34);
    const typename Ops::V g36 = Ops::AndNot(g35, x2);
    const typename Ops::V g37 = Ops::Xor(g31, g36);
    const typename Ops::V g38 = Ops::Or(x2, g7);
    const typename Ops::V g39 = Ops::Or(g14, g16);
    const typename Ops::V g40 = Ops::And(g39, x1);
    const typename Ops::V g41 = Ops::Xor(g38, g40);
    const typename Ops::V g42 = Ops::Or(x5, g31);
    const typename Ops::V g43 = Ops::And(g42, x3);
    const typename Ops::V g44 = Ops::Xor(g41, g43);
    const typename Ops::V g45 = Ops::Or(x0, x5);
    const typename Ops::V g46 = Ops::And(g14, g42);
    const typename Ops::V g47 = Ops::Xor(x2, g26);
    const typename Ops::V g48 = Ops::And(g47, x0);
    const typename Ops::V g49 = Ops::Xor(g46, g48);
    const typename Ops::V g50 = Ops::AndNot(g49, x3);
    const typename Ops::V g51 = Ops::Xor(g45, g50);
    const typename Ops::V g52 = Ops::And(g51, x4);
    const typename Ops::V g53 = Ops::Xor(g44, g52);
    const typename Ops::V g54 = Ops::Xor(g14, g31);
    const typename Ops::V g55 = Ops::Xor(g24, g35);
    const typename Ops::V g56 = Ops::AndNot(g55, x1);
    const typename Ops::V g57 = Ops::Xor(g54, g56);
    const typename Ops::V g58 = Ops::AndNot(x4, g55);
    const typename Ops::V g59 = Ops::And(g35, x4);
    const typename Ops::V g60 = Ops::Xor(g41, g59);
    const typename Ops::V g61 = Ops::And(g60, x5);
    const typename Ops::V g62 = Ops::Xor(g58, g61);
    const typename Ops::V g63 = Ops::AndNot(g62, x0);
    const typename Ops::V g64 = Ops::Xor(g57, g63);
    y0 = Ops::Xor(y0, g24);
    y1 = Ops::Xor(y1, g37);
    y2 = Ops::Xor(y2, g53);
    y3 = Ops::Xor(y3, g64);
}

// 59 gates
template <class Ops>
inline void DESSboxB3(typename Ops::V x0, typename Ops::V x1, typename Ops::V x2,
                      typename Ops::V x3, typename Ops::V x4, typename Ops::V x5,
                      typename Ops::V& y0, typename Ops::V& y1, typename Ops::V& y2,
                      typename Ops::V& y3) {
    const typename Ops::V g6 = Ops::Xor(x2, x5);
    const typename Ops::V g7 = Ops::Or(x3, x5);
    const typename Ops::V g8 = Ops::And(g7, x0);
    const typename Ops::V g9 = Ops::Xor(g6, g8);
    const typename Ops::V g10 = Ops::Xor(x2, x3);
    const typename Ops::V g11 = Ops::AndNot(g10, x0);
    const typename Ops::V g12 = Ops::Xor(x0, g11);
    const typename Ops::V g13 = Ops::AndNot(g12, x4);
    const typename Ops::V g14 = Ops::Xor(g9, g13);
    const typename Ops::V g15 = Ops::AndNot(g14, g6);
    const typename Ops::V g16 = Ops::And(g9, x3);
    const typename Ops::V g17 = Ops::Xor(g15, g16);
    const typename Ops::V g18 = Ops::And(g17, x0);
    const typename Ops::V g19 = Ops::Xor(x1, g18);
    const typename Ops::V g20 = Ops::And(g19, x1);
    const typename Ops::V g21 = Ops::Xor(g14, g20);
    const typename Ops::V g22 = Ops::Xor(x4, g10);
    const typename Ops::V g23 = Ops::Xor(x2, g17);
    const typename Ops::V g24 = Ops::AndNot(g23, x0);
    const typename Ops::V g25 = Ops::Xor(g22, g24);
    const typename Ops::V g26 = Ops::Or(x0, g23);
    const typename Ops::V g27 = Ops::AndNot(g26, x5);
    const typename Ops::V g28 = Ops::Xor(g25, g27);
    const typename Ops::V g29 = Ops::Not(g26);
    const typename Ops::V g30 = Ops::And(g27, x4);
    const typename Ops::V g31 = Ops::Xor(g26, g30);
    const typename Ops::V g32 = Ops::And(g31, x2);
    const typename Ops::V g33 = Ops::Xor(g29, g32);
    const typename Ops::V g34 = Ops::AndNot(g33, x1);
    const typename Ops::V g35 = Ops::Xor(g28, g34);
    const typename Ops::V g36 = Ops::Xor(g7, g26);
    const typename Ops::V g37 = Ops::Xor(g36, g28);
    const typename Ops::V g38 = Ops::And(g37, x2);
    const typename Ops::V g39 = Ops::Xor(g36, g38);
    const typename Ops::V g40 = Ops::And(g9, x0);
    const typename Ops::V g41 = Ops::Xor(g25, g40);
    const typename Ops::V g42 = Ops::And(g41, x1);
    const typename Ops::V g43 = Ops::Xor(g39, g42);
    const typename Ops::V g44 = Ops::Xor(g25, g38);
    const typename Ops::V g45 = Ops::Or(g6, g26);
    const typename Ops::V g46 = Ops::And(g45, x1);
    const typename Ops::V g47 = Ops::Xor(g44, g46);
    const typename Ops::V g48 = Ops::AndNot(g47, x4);
    const typename Ops::V g49 = Ops::Xor(g43, g48);
    const typename Ops::V g50 = Ops::And(x1, g37);
    const typename Ops::V g51 = Ops::Xor(x1, g29);
    const typename Ops::V g52 = Ops::AndNot(g51, x5);
    const typename Ops::V g53 = Ops::Xor(g50, g52);
    const typename Ops::V g54 = Ops::AndNot(g43, g53);
    const typename Ops::V g55 = Ops::And(g54, x2);
    const typename Ops::V g56 = Ops::Xor(g53, g55);
    const typename Ops::V g57 = Ops::And(g23, x3);
    const typename Ops::V g58 = Ops::Xor(g25, g57);
    const typename Ops::V g59 = Ops::AndNot(g21, x2);
    const typename Ops::V g60 = Ops::Xor(g33, g59);
    const typename Ops::V g61 = Ops::And(g60, x1);
    const typename Ops::V g62 = Ops::Xor(g58, g61);
    const typename Ops::V g63 = Ops::And(g62, x4);
    const typename Ops::V g64 = Ops::Xor(g56, g63);
    y0 = Ops::Xor(y0, g35);
    y1 = Ops::Xor(y1, g49);
    y2 = Ops::Xor(y2, g64);
    y3 = Ops::Xor(y3, g21);
}

// 45 gates
template <class Ops>
inline void DESSboxB4(typename Ops::V x0, typename Ops::V x1, typename Ops::V x2,
                      typename Ops::V x3, typename Ops::V x4, typename Ops::V x5,
                      typename Ops::V& y0, typename Ops::V& y1, typename Ops::V& y2,
                      typename Ops::V& y3) {
    const typename Ops::V g6 = Ops::AndNot(x2, x0);
    const typename Ops::V g7 = Ops::Xor(x0, g6);
    const typename Ops::V g8 = Ops::And(g7, x4);
    const typename Ops::V g9 = Ops::Xor(x0, g8);
    const typename Ops::V g10 = Ops::Not(x2);
    const typename Ops::V g11 = Ops::AndNot(g10, x1);
    const typename Ops::V g12 = Ops::Xor(g9, g11);
    const typename Ops::V g13 = Ops::Or(g6, g9);
    const typename Ops::V g14 = Ops::And(g13, x1);
    const typename Ops::V g15 = Ops::Xor(x4, g14);
    const typename Ops::V g16 = Ops::And(g15, x3);
    const typename Ops::V g17 = Ops::Xor(g12, g16);
    const typename Ops::V g18 = Ops::Xor(g8, g10);
    const typename Ops::V g19 = Ops::And(g18, x1);
    const typename Ops::V g20 = Ops::Xor(g13, g19);
    const typename Ops::V g21 = Ops::AndNot(g18, g9);
    const typename Ops::V g22 = Ops::Xor(x2, x4);
    const typename Ops::V g23 = Ops::AndNot(g22, x1);
    const typename Ops::V g24 = Ops::Xor(g21, g23);
    const typename Ops::V g25 = Ops::AndNot(g24, x3);
    const typename Ops::V g26 = Ops::Xor(g20, g25);
    const typename Ops::V g27 = Ops::AndNot(g26, x5);
    const typename Ops::V g28 = Ops::Xor(g17, g27);
    const typename Ops::V g29 = Ops::AndNot(g15, g18);
    const typename Ops::V g30 = Ops::And(g29, x0);
    const typename Ops::V g31 = Ops::Xor(g12, g30);
    const typename Ops::V g32 = Ops::Xor(g9, g15);
    const typename Ops::V g33 = Ops::AndNot(g32, x3);
    const typename Ops::V g34 = Ops::Xor(g31, g33);
    const typename Ops::V g35 = Ops::Xor(x1, g24);
    const typename Ops::V g36 = Ops::And(g29, x0);
    const typename Ops::V g37 = Ops::Xor(g35, g36);
    const typename Ops::V g38 = Ops::Xor(x2, g12);
    const typename Ops::V g39 = Ops::AndNot(x1, x4);
    const typename Ops::V g40 = Ops::Xor(g38, g39);
    const typename Ops::V g41 = Ops::And(g40, x3);
    const typename Ops::V g42 = Ops::Xor(g37, g41);
    const typename Ops::V g43 = Ops::And(g42, x5);
    const typename Ops::V g44 = Ops::Xor(g34, g43);
    const typename Ops::V g45 = Ops::Xor(x5, g26);
    const typename Ops::V g46 = Ops::And(g45, x5);
    const typename Ops::V g47 = Ops::Xor(g17, g46);
    const typename Ops::V g48 = Ops::Not(g42);
    const typename Ops::V g49 = Ops::AndNot(g48, x5);
    const typename Ops::V g50 = Ops::Xor(g34, g49);
    y0 = Ops::Xor(y0, g28);
    y1 = Ops::Xor(y1, g47);
    y2 = Ops::Xor(y2, g44);
    y3 = Ops::Xor(y3, g50);
}

// 62 gates
template <class Ops>
inline void DESSboxB5(typename Ops::V x0, typename Ops::V x1, typename Ops::V x2,
                      typename Ops::V x3, typename Ops::V x4, typename Ops::V x5,
                      typename Ops::V& y0, typename Ops::V& y1, typename Ops::V& y2,
                      typename Ops::V& y3) {
    const typename Ops::V g6 = Ops::Xor(x0, x4);
    const typename Ops::V g7 = Ops::Or(x2, g6);
    const typename Ops::V g8 = Ops::AndNot(g7, x5);
    const typename Ops::V g9 = Ops::Xor(g6, g8);
    const typename Ops::V g10 = Ops::AndNot(x5, x4);
    const typename Ops::V g11 = Ops::Or(x4, g8);
    const typename Ops::V g12 = Ops::AndNot(g11, x2);
    const typename Ops::V g13 = Ops::Xor(g10, g12);
    const typename Ops::V g14 = Ops::And(g13, x1);
    const typename Ops::V g15 = Ops::Xor(g9, g14);
    const typename Ops::V g16 = Ops::Or(x1, g10);
    const typename Ops::V g17 = Ops::AndNot(g13, x2);
    const typename Ops::V g18 = Ops::Xor(g16, g17);
    const typename Ops::V g19 = Ops::AndNot(x2, x1);
    const typename Ops::V g20 = Ops::Xor(x1, x5);
    const typename Ops::V g21 = Ops::AndNot(g20, x4);
    const typename Ops::V g22 = Ops::Xor(g19, g21);
    const typename Ops::V g23 = Ops::And(g22, x0);
    const typename Ops::V g24 = Ops::Xor(g18, g23);
    const typename Ops::V g25 = Ops::And(g24, x3);
    const typename Ops::V g26 = Ops::Xor(g15, g25);
    const typename Ops::V g27 = Ops::And(g24, x4);
    const typename Ops::V g28 = Ops::Xor(g19, g27);
    const typename Ops::V g29 = Ops::Or(x5, g21);
    const typename Ops::V g30 = Ops::AndNot(g29, x3);
    const typename Ops::V g31 = Ops::Xor(g28, g30);
    const typename Ops::V g32 = Ops::Or(g17, g20);
    const typename Ops::V g33 = Ops::Not(g28);
    const typename Ops::V g34 = Ops::AndNot(g33, x5);
    const typename Ops::V g35 = Ops::Xor(g21, g34);
    const typename Ops::V g36 = Ops::AndNot(g35, x3);
    const typename Ops::V g37 = Ops::Xor(g32, g36);
    const typename Ops::V g38 = Ops::AndNot(g37, x0);
    const typename Ops::V g39 = Ops::Xor(g31, g38);
    const typename Ops::V g40 = Ops::Xor(x1, g11);
    const typename Ops::V g41 = Ops::AndNot(g15, x0);
    const typename Ops::V g42 = Ops::Xor(g40, g41);
    const typename Ops::V g43 = Ops::AndNot(g35, x5);
    const typename Ops::V g44 = Ops::Xor(g39, g43);
    const typename Ops::V g45 = Ops::AndNot(g44, x2);
    const typename Ops::V g46 = Ops::Xor(g42, g45);
    const typename Ops::V g47 = Ops::Or(g13, g44);
    const typename Ops::V g48 = Ops::Xor(x5, g33);
    const typename Ops::V g49 = Ops::And(g48, x0);
    const typename Ops::V g50 = Ops::Xor(g47, g49);
    const typename Ops::V g51 = Ops::Or(g34, g38);
    const typename Ops::V g52 = Ops::And(g51, x1);
    const typename Ops::V g53 = Ops::Xor(g50, g52);
    const typename Ops::V g54 = Ops::And(g53, x3);
    const typename Ops::V g55 = Ops::Xor(g46, g54);
    const typename Ops::V g56 = Ops::Xor(g39, g55);
    const typename Ops::V g57 = Ops::Xor(x0, g26);
    const typename Ops::V g58 = Ops::And(g57, x0);
    const typename Ops::V g59 = Ops::Xor(g56, g58);
    const typename Ops::V g60 = Ops::And(g26, x1);
    const typename Ops::V g61 = Ops::Xor(g59, g60);
    const typename Ops::V g62 = Ops::AndNot(g50, g26);
    const typename Ops::V g63 = Ops::AndNot(g56, g50);
    const typename Ops::V g64 = Ops::AndNot(g63, x5);
    const typename Ops::V g65 = Ops::Xor(g62, g64);
    const typename Ops::V g66 = Ops::AndNot(g65, x4);
    const typename Ops::V g67 = Ops::Xor(g61, g66);
    y0 = Ops::Xor(y0, g55);
    y1 = Ops::Xor(y1, g67);
    y2 = Ops::Xor(y2, g39);
    y3 = Ops::Xor(y3, g26);
}

// 58 gates
template <class Ops>
inline void DESSboxB6(typename Ops::V x0, typename Ops::V x1, typename Ops::V x2,
                      typename Ops::V x3, typename Ops::V x4, typename Ops::V x5,
                      typename Ops::V& y0, typename Ops::V& y1, typename Ops::V& y2,
                      typename Ops::V& y3) {
    const typename Ops::V g6 = Ops::Xor(x0, x3);
    const typename Ops::V g7 = Ops::AndNot(x1, x2);
    const typename Ops::V g8 = Ops::Xor(g6, g7);
    const typename Ops::V g9 = Ops::Not(g6);
    const typename Ops::V g10 = Ops::And(g6, x2);
    const typename Ops::V g11 = Ops::Xor(g9, g10);
    const typename Ops::V g12 = Ops::AndNot(g11, x4);
    const typename Ops::V g13 = Ops::Xor(g8, g12);
    const typename Ops::V g14 = Ops::Or(x2, x4);
    const typename Ops::V g15 = Ops::Xor(x1, g8);
    const typename Ops::V g16 = Ops::Xor(g14, g15);
    const typename Ops::V g17 = Ops::And(g16, x3);
    const typename Ops::V g18 = Ops::Xor(g14, g17);
    const typename Ops::V g19 = Ops::Or(g13, g16);
    const typename Ops::V g20 = Ops::AndNot(g19, x4);
    const typename Ops::V g21 = Ops::Xor(g17, g20);
    const typename Ops::V g22 = Ops::And(g21, x0);
    const typename Ops::V g23 = Ops::Xor(g18, g22);
    const typename Ops::V g24 = Ops::And(g23, x5);
    const typename Ops::V g25 = Ops::Xor(g13, g24);
    const typename Ops::V g26 = Ops::Xor(g11, g18);
    const typename Ops::V g27 = Ops::And(g26, x4);
    const typename Ops::V g28 = Ops::Xor(g15, g27);
    const typename Ops::V g29 = Ops::Or(x2, g6);
    const typename Ops::V g30 = Ops::And(g29, x4);
    const typename Ops::V g31 = Ops::Xor(g22, g30);
    const typename Ops::V g32 = Ops::AndNot(g31, x1);
    const typename Ops::V g33 = Ops::Xor(g28, g32);
    const typename Ops::V g34 = Ops::Xor(g19, g23);
    const typename Ops::V g35 = Ops::And(g11, x1);
    const typename Ops::V g36 = Ops::Xor(g16, g35);
    const typename Ops::V g37 = Ops::AndNot(g36, x0);
    const typename Ops::V g38 = Ops::Xor(g34, g37);
    const typename Ops::V g39 = Ops::And(g38, x5);
    const typename Ops::V g40 = Ops::Xor(g33, g39);
    const typename Ops::V g41 = Ops::And(g13, x3);
    const typename Ops::V g42 = Ops::Xor(g16, g41);
    const typename Ops::V g43 = Ops::And(x2, x4);
    const typename Ops::V g44 = Ops::AndNot(g43, x0);
    const typename Ops::V g45 = Ops::Xor(g42, g44);
    const typename Ops::V g46 = Ops::AndNot(x0, g7);
    const typename Ops::V g47 = Ops::AndNot(g8, g20);
    const typename Ops::V g48 = Ops::And(g47, x3);
    const typename Ops::V g49 = Ops::Xor(g46, g48);
    const typename Ops::V g50 = Ops::And(g49, x5);
    const typename Ops::V g51 = Ops::Xor(g45, g50);
    const typename Ops::V g52 = Ops::Xor(g19, g28);
    const typename Ops::V g53 = Ops::AndNot(g38, x3);
    const typename Ops::V g54 = Ops::Xor(g52, g53);
    const typename Ops::V g55 = Ops::Xor(g26, g33);
    const typename Ops::V g56 = Ops::AndNot(g55, x2);
    const typename Ops::V g57 = Ops::Xor(g54, g56);
    const typename Ops::V g58 = Ops::Or(x1, g19);
    const typename Ops::V g59 = Ops::And(g14, g25);
    const typename Ops::V g60 = Ops::And(g59, x3);
    const typename Ops::V g61 = Ops::Xor(g58, g60);
    const typename Ops::V g62 = Ops::And(g61, x5);
    const typename Ops::V g63 = Ops::Xor(g57, g62);
    y0 = Ops::Xor(y0, g25);
    y1 = Ops::Xor(y1, g63);
    y2 = Ops::Xor(y2, g40);
    y3 = Ops::Xor(y3, g51);
}

// 58 gates
template <class Ops>
inline void DESSboxB7(typename Ops::V x0, typename Ops::V x1, typename Ops::V x2,
                      typename Ops::V x3, typename Ops::V x4, typename Ops::V x5,
                      typename Ops::V& y0, typename Ops::V& y1, typename Ops::V& y2,
                      typename Ops::V& y3) {
    const typename Ops::V g6 = Ops::Xor(x1, x3);
    const typename Ops::V g7 = Ops::AndNot(x2, x5);
    const typename Ops::V g8 = Ops::Xor(g6, g7);
    const typename Ops::V g9 = Ops::Or(x3, x5);
    const typename Ops::V g10 = Ops::Xor(x2, x3);
    const typename Ops::V g11 = Ops::AndNot(g10, x1);
    const typename Ops::V g12 = Ops::Xor(g9, g11);
    const typename Ops::V g13 = Ops::And(g12, x4);
    const typename Ops::V g14 = Ops::Xor(g8, g13);
    const typename Ops::V g15 = Ops::Or(x4, g12);
    const typename Ops::V g16 = Ops::AndNot(x1, x2);
    const typename Ops::V g17 = Ops::Xor(g15, g16);
    const typename Ops::V g18 = Ops::Or(g13, g16);
    const typename Ops::V g19 = Ops::And(g18, x3);
    const typename Ops::V g20 = Ops::Xor(g11, g19);
    const typename Ops::V g21 = Ops::AndNot(g20, x5);
    const typename Ops::V g22 = Ops::Xor(g17, g21);
    const typename Ops::V g23 = Ops::AndNot(g22, x0);
    const typename Ops::V g24 = Ops::Xor(g14, g23);
    const typename Ops::V g25 = Ops::Xor(x5, g10);
    const typename Ops::V g26 = Ops::And(g14, x1);
    const typename Ops::V g27 = Ops::Xor(g25, g26);
    const typename Ops::V g28 = Ops::Xor(g17, g26);
    const typename Ops::V g29 = Ops::AndNot(g28, x0);
    const typename Ops::V g30 = Ops::Xor(g27, g29);
    const typename Ops::V g31 = Ops::Or(x0, g12);
    const typename Ops::V g32 = Ops::Xor(x0, g24);
    const typename Ops::V g33 = Ops::Or(x0, g6);
    const typename Ops::V g34 = Ops::AndNot(g33, x5);
    const typename Ops::V g35 = Ops::Xor(g32, g34);
    const typename Ops::V g36 = Ops::And(g35, x3);
    const typename Ops::V g37 = Ops::Xor(g31, g36);
    const typename Ops::V g38 = Ops::AndNot(g37, x4);
    const typename Ops::V g39 = Ops::Xor(g30, g38);
    const typename Ops::V g40 = Ops::Xor(g7, g27);
    const typename Ops::V g41 = Ops::Xor(g10, g16);
    const typename Ops::V g42 = Ops::And(g41, x5);
    const typename Ops::V g43 = Ops::Xor(g11, g42);
    const typename Ops::V g44 = Ops::And(g43, x4);
    const typename Ops::V g45 = Ops::Xor(g40, g44);
    const typename Ops::V g46 = Ops::And(g20, g24);
    const typename Ops::V g47 = Ops::And(g10, x1);
    const typename Ops::V g48 = Ops::Xor(g46, g47);
    const typename Ops::V g49 = Ops::And(g48, x5);
    const typename Ops::V g50 = Ops::Xor(g15, g49);
    const typename Ops::V g51 = Ops::AndNot(g50, x0);
    const typename Ops::V g52 = Ops::Xor(g45, g51);
    const typename Ops::V g53 = Ops::Xor(g22, g24);
    const typename Ops::V g54 = Ops::Not(g31);
    const typename Ops::V g55 = Ops::AndNot(g54, x4);
    const typename Ops::V g56 = Ops::Xor(g53, g55);
    const typename Ops::V g57 = Ops::Xor(x1, g51);
    const typename Ops::V g58 = Ops::And(g10, x0);
    const typename Ops::V g59 = Ops::Xor(g11, g58);
    const typename Ops::V g60 = Ops::And(g59, x3);
    const typename Ops::V g61 = Ops::Xor(g57, g60);
    const typename Ops::V g62 = Ops::And(g61, x5);
    const typename Ops::V g63 = Ops::Xor(g56, g62);
    y0 = Ops::Xor(y0, g24);
    y1 = Ops::Xor(y1, g63);
    y2 = Ops::Xor(y2, g52);
    y3 = Ops::Xor(y3, g39);
}

// 56 gates
template <class Ops>
inline void DESSboxB8(typename Ops::V x0, typename Ops::V x1, typename Ops::V x2,
                      typename Ops::V x3, typename Ops::V x4, typename Ops::V x5,
                      typename Ops::V& y0, typename Ops::V& y1, typename Ops::V& y2,
                      typename Ops::V& y3) {
    const typename Ops::V g6 = Ops::Xor(x3, x5);
    const typename Ops::V g7 = Ops::AndNot(x2, x1);
    const typename Ops::V g8 = Ops::Xor(g6, g7);
    const typename Ops::V g9 = Ops::Not(x2);
    const typename Ops::V g10 = Ops::AndNot(x1, x3);
    const typename Ops::V g11 = Ops::Xor(g9, g10);
    const typename Ops::V g12 = Ops::AndNot(g11, x4);
    const typename Ops::V g13 = Ops::Xor(g8, g12);
    const typename Ops::V g14 = Ops::AndNot(x4, g11);
    const typename Ops::V g15 = Ops::Or(x2, x3);
    const typename Ops::V g16 = Ops::AndNot(g15, x1);
    const typename Ops::V g17 = Ops::Xor(g14, g16);
    const typename Ops::V g18 = Ops::AndNot(x3, g7);
    const typename Ops::V g19 = Ops::And(g9, x4);
    const typename Ops::V g20 = Ops::Xor(g18, g19);
    const typename Ops::V g21 = Ops::And(g20, x5);
    const typename Ops::V g22 = Ops::Xor(g17, g21);
    const typename Ops::V g23 = Ops::And(g22, x0);
    const typename Ops::V g24 = Ops::Xor(g13, g23);
    const typename Ops::V g25 = Ops::Xor(g9, g17);
    const typename Ops::V g26 = Ops::Xor(x0, g14);
    const typename Ops::V g27 = Ops::Or(g16, g20);
    const typename Ops::V g28 = Ops::AndNot(g27, x5);
    const typename Ops::V g29 = Ops::Xor(g26, g28);
    const typename Ops::V g30 = Ops::And(g29, x0);
    const typename Ops::V g31 = Ops::Xor(g25, g30);
    const typename Ops::V g32 = Ops::Or(g14, g23);
    const typename Ops::V g33 = Ops::And(g24, x5);
    const typename Ops::V g34 = Ops::Xor(g32, g33);
    const typename Ops::V g35 = Ops::Xor(g11, g28);
    const typename Ops::V g36 = Ops::AndNot(g35, x2);
    const typename Ops::V g37 = Ops::Xor(g34, g36);
    const typename Ops::V g38 = Ops::AndNot(g37, x3);
    const typename Ops::V g39 = Ops::Xor(g31, g38);
    const typename Ops::V g40 = Ops::Xor(g16, g18);
    const typename Ops::V g41 = Ops::AndNot(g40, x0);
    const typename Ops::V g42 = Ops::Xor(g13, g41);
    const typename Ops::V g43 = Ops::Xor(g42, g26);
    const typename Ops::V g44 = Ops::And(g43, x4);
    const typename Ops::V g45 = Ops::Xor(g42, g44);
    const typename Ops::V g46 = Ops::And(g32, x3);
    const typename Ops::V g47 = Ops::Xor(g31, g46);
    const typename Ops::V g48 = Ops::And(g31, x4);
    const typename Ops::V g49 = Ops::Xor(g36, g48);
    const typename Ops::V g50 = Ops::And(g49, x1);
    const typename Ops::V g51 = Ops::Xor(g47, g50);
    const typename Ops::V g52 = Ops::And(g51, x5);
    const typename Ops::V g53 = Ops::Xor(g45, g52);
    const typename Ops::V g54 = Ops::Xor(x4, g45);
    const typename Ops::V g55 = Ops::AndNot(g17, x0);
    const typename Ops::V g56 = Ops::Xor(g39, g55);
    const typename Ops::V g57 = Ops::Xor(x2, g37);
    const typename Ops::V g58 = Ops::And(g57, x1);
    const typename Ops::V g59 = Ops::Xor(g56, g58);
    const typename Ops::V g60 = Ops::AndNot(g59, x5);
    const typename Ops::V g61 = Ops::Xor(g54, g60);
    y0 = Ops::Xor(y0, g61);
    y1 = Ops::Xor(y1, g24);
    y2 = Ops::Xor(y2, g39);
    y3 = Ops::Xor(y3, g53);
}
