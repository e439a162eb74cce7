/* Writes SECONDS of a 440 Hz tone as an AMR file (the storage format: its magic
 * line, then one frame every 20 ms): narrow band at 8000 Hz with opencore's
 * encoder, wide band at 16000 Hz with VisualOn's. The test media have AMR this
 * way because ffmpeg has no AMR encoder here.
 *     amrtone nb|wb SECONDS OUT.amr */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <opencore-amrnb/interf_enc.h>
#include <vo-amrwbenc/enc_if.h>

int main(int argc, char** argv) {
    if (argc != 4 || (strcmp(argv[1], "nb") && strcmp(argv[1], "wb"))) {
        fprintf(stderr, "usage: amrtone nb|wb SECONDS OUT.amr\n");
        return 2;
    }
    const int wide = strcmp(argv[1], "wb") == 0;
    const int rate = wide ? 16000 : 8000, frame = rate / 50;
    const int frames = (int)(atof(argv[2]) * 50);
    FILE* out = fopen(argv[3], "wb");
    if (!out) {
        perror(argv[3]);
        return 1;
    }
    fputs(wide ? "#!AMR-WB\n" : "#!AMR\n", out);
    void* state = wide ? E_IF_init() : Encoder_Interface_init(0);
    short speech[320];
    unsigned char bits[64];
    for (int n = 0; n < frames; ++n) {
        for (int i = 0; i < frame; ++i)
            speech[i] = (short)(8000 * sin(2 * M_PI * 440 * (double)(n * frame + i) / rate));
        /* modes: 12.2 kbit/s (7) narrow band, 23.85 kbit/s (8) wide band */
        const int cb = wide ? E_IF_encode(state, 8, speech, bits, 0)
                            : Encoder_Interface_Encode(state, MR122, speech, bits, 0);
        if (cb <= 0 || fwrite(bits, 1, (size_t)cb, out) != (size_t)cb) {
            fprintf(stderr, "amrtone: frame %d not written\n", n);
            return 1;
        }
    }
    if (wide)
        E_IF_exit(state);
    else
        Encoder_Interface_exit(state);
    return fclose(out) == 0 ? 0 : 1;
}
