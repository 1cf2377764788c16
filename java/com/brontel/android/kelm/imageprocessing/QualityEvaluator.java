package com.brontel.android.kelm.imageprocessing;

import com.brontel.android.kelm.common.Image;

/**
 * Scores the quality of still images by one classifier.
 *
 * <p>An evaluator is known by its handle, which comes from {@link #init}, serves one thread at a time, and must be
 * given to {@link #release} exactly once.
 *
 * <p>The scores take the handle of an {@link Image} and measure it anew on every call. It is usable if it is RGBA, BGRA
 * or ARGB, or starts with a luminance plane (GRAY8, YUV_SUB4, I420, NV21, YUV422P), which is then all that is read, and
 * if it holds the bytes that are read.
 */
public final class QualityEvaluator {
    /** What every score is for an unusable image, and if either handle is 0. */
    public static final float NO_SCORE = -1.0f;

    static {
        System.loadLibrary("kelm");
    }

    private QualityEvaluator() {}

    /** Returns the handle of a new evaluator, or 0 for a text that is null or not a classifier. */
    public static native long init(String classifierText);

    /** Frees the evaluator. Returns 0, or -1 for the handle 0. */
    public static native int release(long handle);

    /**
     * Returns the probability, from 0 to 1, that the image is of good quality. {@link #NO_SCORE} with a classifier that
     * does not have two classes.
     */
    public static native float qualityScore(long handle, long image);

    /**
     * Returns 1 - (BlurPer + GradientEnergy) / 2, which rises with blur. {@link #NO_SCORE} unless the classifier
     * enables both factors.
     */
    public static native float blurScore(long handle, long image);

    /**
     * Returns the factor MotionBlur, from 0 to 1: how much stronger the gradients are in one direction than across it.
     * {@link #NO_SCORE} unless the classifier enables it.
     */
    public static native float motionBlurScore(long handle, long image);
}
