package com.brontel.android.kelm.imageprocessing;

import com.brontel.android.kelm.common.Image;

/**
 * Sorts out still images of low quality, by one or more classifiers.
 *
 * <p>An image passes if any classifier scores it 0.5 or more. The first classifier decides which factors are measured,
 * and the others judge those same values, so it should enable every factor that they use. If it did not load, or an
 * image is null or not usable (see {@link QualityEvaluator}), nothing is measured and the image is of low quality.
 *
 * <p>A screener is known by its handle, which comes from {@link #init}, serves one thread at a time, and must be given
 * to {@link #release} exactly once.
 *
 * <p>The {@code FACTOR_} and {@code REPORT_} constants are places in the report of {@link #getAllQualityFactors}. All
 * factors but the gradient energy lie between 0 and 1, and one that is disabled or was not measured is -1.
 */
public final class ImageScreener {
    /** The range of grey levels that holds the central 99 % of the pixels. */
    public static final int FACTOR_CONTRAST = 0;
    /** The share of sharp edges: despite its name it rises with sharpness. */
    public static final int FACTOR_BLUR_PER = 1;
    /** The share of gradual edges that have lost their finest detail. */
    public static final int FACTOR_BLUR_EXTENT = 2;
    /** The share of the commonest very bright level. */
    public static final int FACTOR_OVER_EXPOSURE = 3;
    /** The share of the commonest very dark level. */
    public static final int FACTOR_UNDER_EXPOSURE = 4;
    /** Rises with the number of corners. */
    public static final int FACTOR_N_FEATURES = 5;
    /** How much the corners crowd into the centre. */
    public static final int FACTOR_FP_DISTRIBUTION = 6;
    /** How far the dominant line direction is from the axes. */
    public static final int FACTOR_INCLINE = 7;
    /** The logarithm of the gradients' strength in their weakest direction. */
    public static final int FACTOR_GRADIENT_ENERGY = 8;
    /** How much stronger the gradients are in one direction than across it. */
    public static final int FACTOR_MOTION_BLUR = 9;
    /** The mean grey level. */
    public static final int FACTOR_BRIGHTNESS_MEAN = 10;
    /** The share of sharp edges in the sharpest region. */
    public static final int FACTOR_CROP_BLUR_PER = 11;

    /** 1 for low quality, otherwise -1. */
    public static final int REPORT_LOW_QUALITY = 12;
    /** The first classifier's probability of good quality, or -1. */
    public static final int REPORT_SCORE = 13;
    /** The number of floats of a report. */
    public static final int REPORT_LENGTH = 14;

    static {
        System.loadLibrary("kelm");
    }

    private ImageScreener() {}

    /**
     * Returns the handle of a new screener with its first classifier. It is 0 only when memory runs out, and not for a
     * text that is no classifier.
     */
    public static native long init(String classifierText);

    /** Adds a further classifier. Returns 0, or -1 for the handle 0 and for a text that is null or no classifier. */
    public static native int addClassifier(long handle, String classifierText);

    /** Frees the screener. Returns 0, or -1 for the handle 0. */
    public static native int release(long handle);

    /**
     * Tells whether width × height pixels are of low quality. False for the handle 0.
     *
     * @param format one of the {@code FORMAT_} constants of {@link Image}
     */
    public static native boolean isLowQuality(long handle, byte[] data, int width, int height, int format);

    /**
     * Writes the factors, the verdict and the score of width × height pixels.
     *
     * @param format one of the {@code FORMAT_} constants of {@link Image}
     * @param report left as it is for the handle 0, or if it is shorter than {@link #REPORT_LENGTH}
     */
    public static native void getAllQualityFactors(
            long handle, byte[] data, int width, int height, int format, float[] report);
}
