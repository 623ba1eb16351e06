// libtermkit.so is assembled from the subsystem archives; this unit only
// gives the shared-library target a source of its own.
