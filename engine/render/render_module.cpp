// The software renderer: fixed-point maths, surfaces, shade tables and span kernels.
