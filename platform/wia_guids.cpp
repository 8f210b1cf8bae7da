// Placeholder: the WIA identifiers land with the acquisition filter.
