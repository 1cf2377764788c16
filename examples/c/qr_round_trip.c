/* Generates a QR code, pastes it into a white camera-sized frame and reads it back. Exits with 1 if that fails. */

#include <kelm/kelm.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* The picture is pasted with its top-left corner at (LEFT, TOP), so it must be at most 440 pixels
   wide and 380 high to stay inside the frame. */
enum { FRAME_WIDTH = 640, FRAME_HEIGHT = 480, LEFT = 200, TOP = 100 };

int main(void) {
    const char* text = "Hello from kelm";
    kelm_barcode_generator* generator = kelm_vision_barcode_generator_init();
    kelm_image* code =
        kelm_vision_barcode_generator_create_qr_image(generator, text, KELM_QR_MODE_BYTE, KELM_QR_LEVEL_M, 0);
    /* The picture has a release of its own and is still read below, after the generator is gone. */
    kelm_vision_barcode_generator_release(generator);
    if (!code) {
        fputs("The QR code could not be generated\n", stderr);
        return EXIT_FAILURE;
    }
    printf("Generated \"%s\" as a QR code of %u x %u pixels\n", text, (unsigned)code->width, (unsigned)code->height);

    /* Static storage keeps these 307200 bytes off the stack. */
    static uint8_t frame[FRAME_WIDTH * FRAME_HEIGHT];
    memset(frame, 255, sizeof frame);
    for (uint32_t row = 0; row < code->height; ++row) {
        /* Both pictures are read as one byte per pixel without padding between rows, so a step
           down is one width. */
        memcpy(frame + (TOP + row) * FRAME_WIDTH + LEFT, code->data + row * code->width, code->width);
    }
    kelm_image_release(code);

    kelm_barcode_recognizer* recognizer = kelm_vision_barcode_recognizer_init(0, KELM_DETECT_QR);
    int found = 0;
    /* The frame size is set before the frame is processed, and `&&` stops at the first call that
       fails. Unless exactly one code is read, `found` stays 0. */
    if (kelm_vision_barcode_recognizer_set_frame_size(recognizer, FRAME_WIDTH, FRAME_HEIGHT) == 0 &&
        kelm_vision_barcode_recognizer_process(recognizer, frame) >= 0 &&
        kelm_vision_barcode_recognizer_object_count(recognizer) == 1) {
        const char* read = kelm_vision_barcode_recognizer_object_text(recognizer, 0);
        printf("Read %s \"%s\"\n", kelm_vision_barcode_recognizer_object_type(recognizer, 0), read);
        found = strcmp(read, text) == 0;

        /* The corners come in frame widths from the frame's centre. */
        float corners[8];
        if (kelm_vision_barcode_recognizer_rectangle(recognizer, 0, corners) == 0) {
            printf("Corners in pixels (top-left, top-right, bottom-right, bottom-left):");
            for (int i = 0; i < 4; ++i) {
                /* Both coordinates are scaled by the width, y too: (-0.25, -0.125) becomes (160,
                   160). */
                printf(" (%.0f, %.0f)", corners[2 * i] * FRAME_WIDTH + FRAME_WIDTH / 2.0,
                       corners[2 * i + 1] * FRAME_WIDTH + FRAME_HEIGHT / 2.0);
            }
            printf("\n");
        }
    }
    kelm_vision_barcode_recognizer_release(recognizer);

    puts(found ? "The round trip worked." : "The round trip FAILED.");
    return found ? EXIT_SUCCESS : EXIT_FAILURE;
}
