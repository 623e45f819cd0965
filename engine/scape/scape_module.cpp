// Landscape, scene and effects.
