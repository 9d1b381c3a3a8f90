// Filled as platform services land.
