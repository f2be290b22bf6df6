// The game library is assembled from the subsystem folders.
