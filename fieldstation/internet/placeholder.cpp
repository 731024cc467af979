// Empty until the folder gets its first source.
