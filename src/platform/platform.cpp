// The engine layer is assembled from the folders below.
